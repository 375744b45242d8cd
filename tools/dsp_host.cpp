// A small DSP host: loads a plug-in DLL as a player does, streams a 16-bit WAV
// file through it on a playback thread and writes the result.
//
//   dsp_host [--block FRAMES] [--impulse PATH] [--gain GAIN] [--power 0|1]
//            [--progress] [--] PLUGIN.dll INPUT.wav OUTPUT.wav
//
// --impulse, --gain and --power write the plug-in's settings file in this
// host's Plugins folder before init (the dialog stays hidden at start-up). An
// impulse the plug-in cannot use stops the run before anything is written.
// After the input, silent blocks let the look-ahead and, for the impulse given
// with --impulse, the reverb come out.
// The output is written under a temporary name beside it and put in place
// only when complete; Ctrl-C ends the run with nothing written. --progress
// keeps one line on standard error up to date.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/file_identity.h"
#include "tools/host_settings.h"
#include "tools/host_window.h"
#include "tools/impulse_verdict.h"
#include "tools/os_text.h"
#include "tools/pending_file.h"
#include "tools/plugin_session.h"
#include "tools/progress_line.h"
#include "tools/wav_file.h"
#include "tools/wav_stream.h"

namespace {

constexpr int status_interrupted = 130;

struct host_options {
  std::int32_t block_frames = default_block_frames;
  bool write_settings = false;
  bool progress = false;
  bool help = false;
  plugin_settings settings;
  // Paths as given, so that messages name them as the user knows them.
  std::wstring impulse;
  std::wstring plugin;
  std::wstring input;
  std::wstring output;
};

std::atomic<bool> stop_requested{false};

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  stop_requested = true;
  return TRUE;
}

void print_usage(std::FILE* stream) {
  std::fprintf(stream,
               "usage: dsp_host [--block FRAMES] [--impulse PATH] [--gain GAIN] [--power 0|1]\n"
               "                [--progress] [--] PLUGIN.dll INPUT.wav OUTPUT.wav\n");
}

int fail(const std::string& message, int status = 1) {
  std::fprintf(stderr, "dsp_host: %s\n", message.c_str());
  return status;
}

void warn(const std::string& message) {
  std::fprintf(stderr, "dsp_host: warning: %s\n", message.c_str());
}

bool parse_number(const std::wstring& text, double& value) {
  const std::string utf8 = utf8_from_wide(text);
  char* end = nullptr;
  value = std::strtod(utf8.c_str(), &end);
  return end != utf8.c_str() && *end == '\0';
}

bool parse_options(int argc, wchar_t** argv, host_options& options) {
  std::wstring* positional[] = {&options.plugin, &options.input, &options.output};
  int given = 0;
  bool only_paths = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring argument = argv[i];
    const bool has_value = i + 1 < argc;
    double number = 0;
    if (only_paths || argument.rfind(L"-", 0) != 0 || argument == L"-") {
      if (given == 3) return false;
      *positional[given++] = argument;
    } else if (argument == L"--") {
      only_paths = true;
    } else if (argument == L"--help" || argument == L"-h") {
      options.help = true;
    } else if (argument == L"--progress") {
      options.progress = true;
    } else if (argument == L"--block" && has_value) {
      if (!parse_number(argv[++i], number) || number < 1 || number > 1 << 20) return false;
      options.block_frames = static_cast<std::int32_t>(number);
    } else if (argument == L"--impulse" && has_value) {
      options.impulse = argv[++i];
      options.write_settings = true;
    } else if (argument == L"--gain" && has_value) {
      if (!parse_number(argv[++i], number)) return false;
      options.settings.gain = static_cast<float>(number);
      options.write_settings = true;
    } else if (argument == L"--power" && has_value) {
      if (!parse_number(argv[++i], number)) return false;
      options.settings.power = static_cast<std::int32_t>(number);
      options.write_settings = true;
    } else {
      return false;
    }
  }
  return options.help || given == 3;
}

std::string frames_text(std::int64_t frames) { return std::to_string(frames) + " frames"; }

// What the user should know of the impulse before the run; the run goes on.
void warn_of_impulse(const impulse_verdict& impulse, const std::string& name,
                     std::int32_t input_rate) {
  if (impulse.frames_in_file < impulse.frames) {
    warn("the impulse " + name + " holds only " + std::to_string(impulse.frames_in_file) +
         " of the " + frames_text(impulse.frames_promised) +
         " its header promises; the rest is silent");
  }
  if (impulse.frames < impulse.frames_promised) {
    warn("the impulse " + name + " has " + frames_text(impulse.frames_promised) +
         "; the plug-in uses its first " + std::to_string(impulse.frames));
  }
  if (impulse.sample_rate > 0 && input_rate > 0 && impulse.sample_rate != input_rate) {
    // Played at the input's rate, every frame of the impulse takes that long.
    const double ratio = static_cast<double>(impulse.sample_rate) / input_rate;
    char how[96];
    std::snprintf(how, sizeof how, "%.2f times %s", ratio > 1 ? ratio : 1 / ratio,
                  ratio > 1 ? "longer (and lower)" : "shorter (and higher)");
    warn("the impulse " + name + " is at " + std::to_string(impulse.sample_rate) +
         " Hz and the input at " + std::to_string(input_rate) +
         " Hz; the plug-in does not resample, so the reverb sounds " + how + " than recorded");
  }
}

// Checks the impulse as the plug-in will take it and puts its path in the
// settings; the reason for a refusal, or nothing.
std::string take_impulse(host_options& options, std::int32_t input_rate, impulse_verdict* impulse) {
  const std::string name = utf8_from_wide(options.impulse);
  if (same_file(options.output, options.impulse)) {
    return "the output " + utf8_from_wide(options.output) +
           " is the impulse file; nothing was written";
  }
  std::string why;
  if (!impulse_path_for_settings(options.impulse, &options.settings.impulse_path, &why)) {
    return "the plug-in cannot take the impulse path " + name + ": " + why;
  }
  *impulse = judge_impulse(options.settings.impulse_path, options.settings.gain);
  if (!impulse->usable)
    return "the plug-in cannot use the impulse " + name + ": " + impulse->reason;
  warn_of_impulse(*impulse, name, input_rate);
  return std::string();
}

void print_summary(const stream_report& report, std::int32_t block_frames) {
  const double per_block_us =
      report.blocks > 0 ? report.seconds_in_plugin * 1e6 / static_cast<double>(report.blocks) : 0;
  std::printf("stream: %d channels, %d Hz, blocks of %d frames\n", report.channels,
              report.sample_rate, block_frames);
  std::printf("blocks %lld, frames %lld, peak %d, time per block %.1f us (longest %.1f us)\n",
              static_cast<long long>(report.blocks), static_cast<long long>(report.frames),
              report.peak, per_block_us, report.longest_block_seconds * 1e6);
  std::printf("tail: %lld frames after the input's %lld\n",
              static_cast<long long>(report.frames - report.input_frames),
              static_cast<long long>(report.input_frames));
  // Seconds of audio per second spent in the plug-in.
  if (report.seconds_in_plugin > 0 && report.sample_rate > 0) {
    std::printf("real-time factor: %.2f\n", static_cast<double>(report.frames_given) /
                                                report.sample_rate / report.seconds_in_plugin);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Plain line ends and UTF-8, in a log as on a terminal.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  SetConsoleOutputCP(CP_UTF8);
  host_options options;
  if (!parse_options(argc, argv, options)) {
    print_usage(stderr);
    return 2;
  }
  if (options.help) {
    print_usage(stdout);
    return 0;
  }
  SetConsoleCtrlHandler(on_console_event, TRUE);

  // Everything that can refuse the run does so before anything is written.
  const std::string output_name = utf8_from_wide(options.output);
  for (const auto& [role, path] :
       {std::pair{"input", &options.input}, std::pair{"impulse", &options.impulse},
        std::pair{"output", &options.output}}) {
    if (!path->empty() && is_folder(*path)) {
      return fail(std::string("the ") + role + " " + utf8_from_wide(*path) + " is a folder");
    }
  }
  wav_reader input;
  if (!input.open(options.input)) return fail(input.error());
  if (input.frames_in_file() < input.total_frames()) {
    warn("the input " + utf8_from_wide(options.input) + " holds only " +
         std::to_string(input.frames_in_file()) + " of the " + frames_text(input.total_frames()) +
         " its header promises");
  }
  if (same_file(options.output, options.input)) {
    return fail("the output " + output_name + " is the input file; nothing was written");
  }
  impulse_verdict impulse;
  if (!options.impulse.empty()) {
    const std::string refusal = take_impulse(options, input.format().sample_rate, &impulse);
    if (!refusal.empty()) return fail(refusal);
  }
  std::string plugin_path;
  if (!ansi_from_wide(options.plugin, &plugin_path)) {
    return fail("cannot load " + utf8_from_wide(options.plugin) +
                ": its path has characters outside the system's code page");
  }

  // A player ships with its plug-in folder, where the settings file lives.
  CreateDirectoryA(host_plugins_directory().c_str(), nullptr);
  if (options.write_settings) {
    options.settings.show_at_startup = 0;
    std::string why;
    // Named by what it is: its Windows path is the host's, not the user's.
    if (!write_plugin_settings(options.settings, &why)) {
      return fail(
          "cannot write the plug-in's settings file (Plugins\\Ambrelith.cfg beside the "
          "host): " +
          why);
    }
  }

  pending_file output;
  wav_writer writer;
  if (!output.create(options.output)) {
    return fail("cannot create " + output_name + ": " + output.error());
  }
  if (!writer.open(output.stream(), input.format())) {
    return fail("cannot write " + output_name + ": " + writer.error());
  }

  host_window window;
  if (window.handle() == nullptr) return fail("cannot create the host window");
  plugin_session session(window, plugin_path);
  if (!session.ready()) return fail(session.error());
  std::printf("plugin: %s / %s\n", utf8_from_cp936(session.header()->description).c_str(),
              utf8_from_cp936(session.module()->description).c_str());
  std::printf("window: %s\n",
              window.is_message_only() ? "message-only (no display)" : "hidden top-level window");
  std::fflush(stdout);

  stream_options stream;
  stream.block_frames = options.block_frames;
  stream.tail_frames = ring_out_frames(impulse);
  stream.stop = &stop_requested;
  progress_line progress(stderr, input.format().sample_rate);
  if (options.progress) stream.progress = [&](const stream_progress& p) { progress.show(p); };
  session.init();
  const stream_report report = stream_wav(session, input, writer, stream);
  session.quit();
  progress.clear();

  if (report.interrupted || stop_requested) {
    return fail("interrupted; nothing was written to " + output_name, status_interrupted);
  }
  if (!report.ok) return fail("cannot write " + output_name + ": " + report.error);
  if (!report.counts_matched) {
    return fail("modify-samples returned another frame count than given; nothing was written");
  }
  if (!output.commit()) return fail("cannot write " + output_name + ": " + output.error());
  print_summary(report, options.block_frames);
  return 0;
}
