/*
 * Calls each list view's own registerType, starting with UILoopScrollView, the base of the tips
 * and page views; repeat calls are safe.
 */
#include "host/ui/lists/ListViewTypes.h"

#include "host/ui/lists/ExpandLoopScrollView.h"
#include "host/ui/lists/ExpandTipsLoopScrollView.h"
#include "host/ui/lists/FlipPageLoopScrollView.h"
#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host {

void registerListViewTypes() {
  UILoopScrollView::registerType();
  ExpandLoopScrollView::registerType();
  ExpandTipsLoopScrollView::registerType();
  FlipPageLoopScrollView::registerType();
}

}  // namespace korva::host
