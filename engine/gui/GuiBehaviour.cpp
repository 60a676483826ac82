/*
 * Behaviours join the GUI's list when constructed and leave it when destroyed.
 */
#include "engine/gui/GuiBehaviour.h"

#include "engine/gui/GuiSystem.h"

namespace korva {

GuiBehaviour::GuiBehaviour() {
  GuiSystem::add(this);
}

GuiBehaviour::~GuiBehaviour() {
  GuiSystem::remove(this);
}

}  // namespace korva
