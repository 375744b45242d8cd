/*
 * Runs a window and its message loop on the host's own thread, and lets other threads hand work to
 * that thread. The constructor starts the thread and blocks on the created event in the shared
 * thread_state until run_thread has made the window, then copies the handle out. run() delivers
 * work in one of two ways: by SendMessage, where the window procedure calls the function in place,
 * or by posting a heap-held job that the procedure runs and then signals. close() posts WM_CLOSE,
 * whose WM_DESTROY ends the loop, and waits for the ended event that the thread's lambda sets.
 */
#include "tools/host_window.h"

#include <commctrl.h>

namespace {

constexpr char window_class_name[] = "AmbrelithHostWindow";
// lParam points to the std::function to run.
constexpr UINT run_work_message = WM_APP + 1;
// lParam points to a heap-held std::shared_ptr<queued_work>, deleted once run.
constexpr UINT run_queued_message = WM_APP + 2;
// Answered by the thread's own loop only; any other loop dispatches it to the
// window procedure, which ignores it.
constexpr UINT own_loop_probe_message = WM_APP + 3;

// A queued job shared by the poster and the window procedure. Whichever lets go last frees the
// event, so a poster that stops waiting leaves the handle valid for a late run.
struct queued_work {
  std::function<void()> work;
  // Manual-reset and initially clear; it is set once the work has run.
  HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  queued_work() = default;
  ~queued_work() { CloseHandle(done); }
  queued_work(const queued_work&) = delete;
  queued_work& operator=(const queued_work&) = delete;
};

LRESULT CALLBACK host_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case run_work_message:
      (*reinterpret_cast<const std::function<void()>*>(lparam))();
      return 1;
    case run_queued_message: {
      // This pointer was allocated in run() for this one message; deleting it drops the
      // procedure's share of the job.
      auto* job = reinterpret_cast<std::shared_ptr<queued_work>*>(lparam);
      (*job)->work();
      SetEvent((*job)->done);
      delete job;
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

void register_window_class() {
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = host_window_proc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.lpszClassName = window_class_name;
  // Fails harmlessly when an earlier host window registered it.
  RegisterClassExA(&window_class);
}

}  // namespace

// Held through shared_ptr by both the object and the thread's lambda, so the events stay open if
// the object goes while a detached thread still runs.
struct host_window::thread_state {
  HWND window = nullptr;
  bool message_only = false;
  HANDLE created = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE ended = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // Auto-reset: each answer releases a single wait.
  HANDLE own_loop_answered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  thread_state() = default;
  ~thread_state() {
    CloseHandle(created);
    CloseHandle(ended);
    CloseHandle(own_loop_answered);
  }
  thread_state(const thread_state&) = delete;
  thread_state& operator=(const thread_state&) = delete;
};

void host_window::run_thread(thread_state& state) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  state.window =
      CreateWindowExA(0, window_class_name, "Ambrelith DSP host", WS_OVERLAPPEDWINDOW,
                      CW_USEDEFAULT, CW_USEDEFAULT, 320, 200, nullptr, nullptr, instance, nullptr);
  // Without a display the overlapped window can fail to appear; a message-only window
  // (HWND_MESSAGE) still carries every message that run() and close() post.
  if (state.window == nullptr) {
    state.window = CreateWindowExA(0, window_class_name, "Ambrelith DSP host", 0, 0, 0, 0, 0,
                                   HWND_MESSAGE, nullptr, instance, nullptr);
    state.message_only = state.window != nullptr;
  }
  // Signalled whether or not a window exists, so the constructor never waits forever; it then
  // finds a null window.
  SetEvent(state.created);
  if (state.window == nullptr) return;

  MSG message;
  // GetMessageA returns 0 on WM_QUIT and -1 on error; both end the loop.
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    if (message.hwnd == state.window && message.message == own_loop_probe_message) {
      SetEvent(state.own_loop_answered);
      continue;
    }
    // Keyboard navigation for a modeless dialog of the plug-in's.
    const HWND active = GetActiveWindow();
    // When IsDialogMessageA takes the message for the dialog, it has already been handled and must
    // not be dispatched a second time.
    if (active != nullptr && active != state.window && IsDialogMessageA(active, &message)) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

host_window::host_window() : state_(std::make_shared<thread_state>()) {
  // The trackbar of a plug-in's dialog must be registered by the host.
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
  register_window_class();

  // The lambda holds its own copy of state_ and sets ended after run_thread returns, even when no
  // window was made.
  thread_ = os_thread([state = state_] {
    run_thread(*state);
    SetEvent(state->ended);
  });
  // Blocks until run_thread has filled in window and message_only; reading them earlier would race
  // with the thread.
  WaitForSingleObject(state_->created, INFINITE);
  window_ = state_->window;
  message_only_ = state_->message_only;
}

host_window::~host_window() { close(); }

bool host_window::close(DWORD timeout_ms) {
  // A thread that is already joined or detached has nothing left to close, so it counts as closed.
  if (!thread_.joinable()) return true;
  // Each call posts WM_CLOSE again before it waits, so a close that a modal loop took and dropped
  // gets a second chance.
  const auto ended_within = [this](DWORD ms) {
    if (window_ != nullptr) PostMessageA(window_, WM_CLOSE, 0, 0);
    return WaitForSingleObject(state_->ended, ms) == WAIT_OBJECT_0;
  };
  const bool closed = ended_within(timeout_ms);
  // With the default timeout of 10000 ms, a thread that ends only in the second wait is joined,
  // but close still returns false, because closed came from the first wait.
  if (closed || ended_within(timeout_ms)) {
    thread_.join();
  } else {
    // The detached thread keeps state_ through its lambda, so its events outlive this object.
    thread_.detach();
  }
  // Clearing window_ makes run() and back_in_own_loop() return false from now on.
  window_ = nullptr;
  return closed;
}

bool host_window::run(const std::function<void()>& work, delivery how) const {
  if (window_ == nullptr) return false;
  if (how == delivery::sent) {
    // Passing &work is allowed because SendMessage returns only after the procedure has run it.
    // Any result but 1 counts as failure.
    return SendMessageA(window_, run_work_message, 0, reinterpret_cast<LPARAM>(&work)) == 1;
  }
  auto job = std::make_shared<queued_work>();
  // The work is copied into the job, so it outlives the caller's reference if the wait below times
  // out.
  job->work = work;
  // A second shared_ptr on the heap travels in lParam. The procedure deletes it after running the
  // work, and this function's copy keeps the job alive until both are gone.
  auto* held = new std::shared_ptr<queued_work>(job);
  if (PostMessageA(window_, run_queued_message, 0, reinterpret_cast<LPARAM>(held)) == 0) {
    // Nothing was queued, so the pointer is still this function's to free.
    delete held;
    return false;
  }
  // A loop that drops the message leaves the job held for good: a few bytes,
  // in a run that has already gone wrong.
  return WaitForSingleObject(job->done, patience_ms) == WAIT_OBJECT_0;
}

bool host_window::back_in_own_loop(DWORD timeout_ms) const {
  if (window_ == nullptr) return false;
  // Clears an answer that a previous probe left behind when it arrived after its own wait had
  // ended.
  ResetEvent(state_->own_loop_answered);
  PostMessageA(window_, own_loop_probe_message, 0, 0);
  return WaitForSingleObject(state_->own_loop_answered, timeout_ms) == WAIT_OBJECT_0;
}
