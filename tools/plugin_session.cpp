/*
 * Loads a DSP plug-in DLL, checks its header and takes module 0. It then runs init, config, quit
 * and unloading as jobs on the host window's thread through run, while modify_samples calls the
 * module directly on the caller's thread. initialised_ records that init ran and no quit followed,
 * so the destructor quits only in that case before FreeLibrary. unload clears every pointer, so a
 * later destructor finds no library to free.
 */
#include "tools/plugin_session.h"

plugin_session::plugin_session(const host_window& window, const std::string& dll_path)
    : window_(window) {
  library_ = LoadLibraryA(dll_path.c_str());
  if (library_ == nullptr) {
    error_ = "cannot load " + dll_path + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  // GetProcAddress hands every export back as one generic function type.
  auto get_header = reinterpret_cast<dsp_header_export>(
      reinterpret_cast<void (*)()>(GetProcAddress(library_, dsp_header_export_name)));
  if (get_header == nullptr) {
    error_ = dll_path + " has no " + dsp_header_export_name;
    return;
  }
  header_ = get_header();
  if (header_ == nullptr || header_->version != dsp_header_version ||
      header_->module_getter == nullptr) {
    error_ = dll_path + " offers no DSP header of version 0x20";
    return;
  }
  // Only module 0 is taken; a null entry leaves library_ loaded but module_ null, so ready() is
  // false.
  dsp_module* module = header_->module_getter(0);
  if (module == nullptr) {
    error_ = dll_path + " offers no module 0";
    return;
  }
  // Both fields are filled before init runs, so the module can see them from its first call.
  module->parent_window = window_.handle();
  module->dll_instance = library_;
  module_ = module;
}

plugin_session::~plugin_session() {
  if (initialised_) quit();
  if (library_ != nullptr) FreeLibrary(library_);
}

std::int32_t plugin_session::init() {
  std::int32_t result = -1;
  window_.run([&] { result = module_->init(module_); });
  // Set whatever init returned, so the destructor still quits a module whose init failed.
  initialised_ = true;
  return result;
}

void plugin_session::config() {
  window_.run([&] { module_->config(module_); });
}

void plugin_session::quit() {
  window_.run([&] { module_->quit(module_); });
  initialised_ = false;
}

bool plugin_session::unload(bool with_quit, delivery how) {
  if (library_ == nullptr) return true;
  // The job holds its own copies of the module and library handles, because the members are
  // cleared as soon as run returns.
  dsp_module* const quitting = with_quit ? module_ : nullptr;
  const bool done = window_.run(
      [quitting, library = library_] {
        if (quitting != nullptr) quitting->quit(quitting);
        FreeLibrary(library);
      },
      how);
  // Cleared even when done is false, so the session never frees the library a second time.
  library_ = nullptr;
  header_ = nullptr;
  module_ = nullptr;
  initialised_ = false;
  return done;
}

std::int32_t plugin_session::modify_samples(std::int16_t* samples, std::int32_t frames,
                                            std::int32_t bits_per_sample, std::int32_t channels,
                                            std::int32_t sample_rate) {
  return module_->modify_samples(module_, samples, frames, bits_per_sample, channels, sample_rate);
}
