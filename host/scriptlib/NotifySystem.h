#pragma once
// The process-wide notification bus: integer messages carrying values of any kind.
#include "host/scriptlib/NotifyCenter.h"
#include "host/scriptlib/NotifyValue.h"

namespace korva::host {

class NotifySystem {
 public:
  using Center = NotifyCenter<int, NotifyValue>;
  using Listener = NotifyCallback<NotifyValue>;

  // Delivers value to every listener of message, at once.
  static void Send(int message, const NotifyValue& value = {});
  // Adds a listener of message.
  static void Listening(int message, Listener listener);
  // True when message has any listener.
  static bool HasListening(int message, const Listener& listener = {});
  // Removes the most recent registration of listener for message.
  static void RemoveListening(int message, const Listener& listener);
  // Removes every listener of message.
  static void RemoveMessage(int message);
  // Removes every listener of every message.
  static void RemoveAll();

  // The one center, created on first use and never destroyed.
  static Center& notifyCenter();
};

}  // namespace korva::host
