#pragma once
// The host's window thread: a hidden window of its own, owned by a thread that
// runs a message loop, as a player's main window is. Plug-in windows created
// on this thread (the settings dialog) get their messages here.
#include <functional>
#include <memory>

#include "platform/win32.h"
#include "tools/os_thread.h"

// How work reaches the window thread. Sent, as from another thread of the
// player or from another program: handled inside whatever wait for messages
// the thread is in, a modal loop's included. Queued, as the user's input
// comes: dispatched by whichever message loop takes it next.
enum class delivery { sent, queued };

class host_window {
 public:
  // Starts the thread and creates the window. Without a display the window is
  // a message-only one, so the host still runs headless.
  host_window();
  // Closes the window and ends the thread, as close() does.
  ~host_window();
  host_window(const host_window&) = delete;
  host_window& operator=(const host_window&) = delete;

  // How long the host waits for its window thread before it gives up.
  static constexpr DWORD patience_ms = 10000;

  HWND handle() const { return window_; }
  bool is_message_only() const { return message_only_; }
  // Runs work on the window thread and returns when it is done: true. False
  // when the window is gone, or when queued work has not been run in time
  // (a loop may have taken it and dropped it); the latter may still run later,
  // so it must hold by value whatever it uses.
  bool run(const std::function<void()>& work, delivery how = delivery::sent) const;
  // True when the thread's own message loop, not a modal loop running inside
  // a call on the thread, takes a message within timeout_ms: the thread has
  // come back out of every box.
  bool back_in_own_loop(DWORD timeout_ms) const;
  // Closes the window and waits up to timeout_ms for the thread to end. False
  // when it did not: a loop of its own holds it, or took the close and dropped
  // it. The close is then queued once more, and a thread that still does not
  // end is left to end with the process, never waited for again.
  bool close(DWORD timeout_ms = patience_ms);

 private:
  // What the thread shares with this object, and keeps should it outlive it.
  struct thread_state;
  static void run_thread(thread_state& state);

  std::shared_ptr<thread_state> state_;
  os_thread thread_;
  HWND window_ = nullptr;
  bool message_only_ = false;
};
