#include "host/ui/lists/ListViewTypes.h"

#include "host/ui/lists/UILoopScrollView.h"

namespace korva::host {

void registerListViewTypes() {
  UILoopScrollView::registerType();
}

}  // namespace korva::host
