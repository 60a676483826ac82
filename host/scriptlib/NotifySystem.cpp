#include "host/scriptlib/NotifySystem.h"

namespace korva::host {

namespace {
// Holds the center for the whole process without ever running its destructor, so listeners that wrap
// script functions are never released after the script state is gone.
union Forever {
  NotifySystem::Center center;
  Forever() : center() {}
  ~Forever() {}
};
}  // namespace

NotifySystem::Center& NotifySystem::notifyCenter() {
  static Forever holder;
  return holder.center;
}

void NotifySystem::Send(int message, const NotifyValue& value) {
  notifyCenter().Send(message, value);
}

void NotifySystem::Listening(int message, Listener listener) {
  notifyCenter().Register(message, std::move(listener));
}

bool NotifySystem::HasListening(int message, const Listener& listener) {
  return notifyCenter().HasRegister(message, listener);
}

void NotifySystem::RemoveListening(int message, const Listener& listener) {
  notifyCenter().RemoveNotify(message, listener);
}

void NotifySystem::RemoveMessage(int message) {
  notifyCenter().RemoveCommand(message);
}

void NotifySystem::RemoveAll() {
  notifyCenter().RemoveAll();
}

}  // namespace korva::host
