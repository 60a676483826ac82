#include "host/ui/lists/ListViewTypes.h"

#include "host/ui/lists/ExpandLoopScrollView.h"
#include "host/ui/lists/ExpandTipsLoopScrollView.h"
#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host {

void registerListViewTypes() {
  UILoopScrollView::registerType();
  ExpandLoopScrollView::registerType();
  ExpandTipsLoopScrollView::registerType();
}

}  // namespace korva::host
