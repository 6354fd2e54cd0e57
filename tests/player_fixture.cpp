#include "tests/player_fixture.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "log/media_log_macros.h"

using vexa::IMediaPlayer;

namespace {

std::atomic<bool> log_into_transcript{false};

std::string format(const char* form, ...) {
  char text[4096];
  va_list arguments;
  va_start(arguments, form);
  vsnprintf(text, sizeof(text), form, arguments);
  va_end(arguments);
  return text;
}

// Line ends and tabs as "\n" and "\t", so that an event stays one line.
std::string escaped(const std::string& text) {
  std::string result;
  for (const char c : text) {
    if (c == '\n') {
      result += "\\n";
    } else if (c == '\t') {
      result += "\\t";
    } else if (c < ' ') {
      result += format("\\x%02x", static_cast<unsigned char>(c));
    } else {
      result += c;
    }
  }
  return result;
}

VEXA_ERR switchDisplay(vexaDisplayerSource source) {
  sim::note(source == DTV ? "host DTV" : "host VOD");
  if (const auto running = PlayerFixture::host_hook) {
    running();
  }
  return PlayerFixture::host_answer;
}

}  // namespace

extern "C" {

void real_vexa_media_log(VexaMediaLogLevel level, int pid, int tid, const char* file,
                         const char* function, int line, const void* object, const char* form,
                         ...) __asm__("__real_vexa_media_log");
void wrap_vexa_media_log(VexaMediaLogLevel level, int pid, int tid, const char* file,
                         const char* function, int line, const void* object, const char* form,
                         ...) __asm__("__wrap_vexa_media_log");

// Stands before the media log (by the linker's --wrap), because a printed line has no level.
void wrap_vexa_media_log(VexaMediaLogLevel level, int pid, int tid, const char* file,
                         const char* function, int line, const void* object, const char* form,
                         ...) {
  char text[4096];
  va_list arguments;
  va_start(arguments, form);
  vsnprintf(text, sizeof(text), form, arguments);
  va_end(arguments);
  if (!log_into_transcript) {
    real_vexa_media_log(level, pid, tid, file, function, line, object, "%s", text);
    return;
  }
  const bool honest = pid == getpid() && tid == static_cast<int>(syscall(SYS_gettid)) && line > 0 &&
                      strncmp(file, "vmp/", 4) == 0;
  sim::note(format("%d ", level) + (object != nullptr ? format("%p.", object) : "") + function +
            ": " + text + (honest ? "" : " WRONG CALLER OR PLACE"));
}

}  // extern "C"

// --- Listener ---

void Listener::record(int id, const char* event, const std::string& arguments) {
  sim::note(std::string(event) + "(" + arguments + ")" + (id == expected_id ? "" : " WRONG ID"));
  if (const auto running = hook) {  // a copy: it may replace itself
    running(event);
  }
}

void Listener::onLoaded(int id) { record(id, "onLoaded", ""); }
void Listener::onFirstFrameRendered(int id) { record(id, "onFirstFrameRendered", ""); }
void Listener::onPlayStateChanged(int id, vexa::VexaMediaPlayerPlayState state,
                                  vexa::VexaMediaPlayerPlayState last) {
  record(id, "onPlayStateChanged", format("%d, %d", state, last));
}
void Listener::onPlayComplete(int id) { record(id, "onPlayComplete", ""); }
void Listener::onSeekComplete(int id, double seconds) {
  record(id, "onSeekComplete", format("%.10g", seconds));
}
void Listener::onPlayerEvent(int id, int code, int param1, int param2, const std::string& text) {
  record(id, "onPlayerEvent", format("%d, %d, %d, ", code, param1, param2) + escaped(text));
}
void Listener::onError(int id, int error, int flag, int reserved) {
  record(id, "onError", format("%d, %d, %d", error, flag, reserved));
}
void Listener::onVideoSizeChanged(int id, unsigned int width, unsigned int height) {
  record(id, "onVideoSizeChanged", format("%u, %u", width, height));
}
void Listener::onDurationChanged(int id, double seconds) {
  record(id, "onDurationChanged", format("%.10g", seconds));
}
void Listener::onDrmInitData(int id, int type, const std::string& data, int reserved) {
  record(id, "onDrmInitData", format("%d, ", type) + escaped(data) + format(", %d", reserved));
}

// --- PlayerFixture ---

VEXA_ERR PlayerFixture::host_answer = 0;
std::function<void()> PlayerFixture::host_hook;

PlayerFixture::PlayerFixture() {
  sim::reset();
  host_answer = 0;
  VexaDisplaySourceMsg::getInstance()->registerChangeDisplaySourceCallback(&switchDisplay);
  vexa::media_log_threshold = VEXA_MEDIA_LOG_DEBUG;
  log_into_transcript = true;
  call(&listener, "L");
}

PlayerFixture::~PlayerFixture() {
  host_hook = nullptr;
  player.reset();
  host_answer = 0;
  int source = DTV;
  VexaDisplaySourceMsg::getInstance()->getCurrentSource(source);
  EXPECT_EQ(source, DTV) << "a player that is gone still holds the display";
  VexaDisplaySourceMsg::getInstance()->registerChangeDisplaySourceCallback(nullptr);
  log_into_transcript = false;
  vexa::media_log_threshold = VEXA_MEDIA_LOG_NONE;
  for (const std::string& violation : sim::takeViolations()) {
    ADD_FAILURE() << violation;
  }
}

std::unique_ptr<IMediaPlayer> PlayerFixture::create() {
  return std::unique_ptr<IMediaPlayer>(IMediaPlayer::create(7, vexa::LOAD_TYPE_URL));
}

IMediaPlayer& PlayerFixture::withPlayer() {
  player = create();
  listener.expected_id = player->getPlayerId();
  player->setPlayerListener(&listener);
  call(player.get(), "P");
  if (!sim::players().empty()) {
    call(engine(), "E");
  }
  take();
  return *player;
}

VexaMediaPlayerHandle PlayerFixture::engine() const { return sim::players().at(0); }

void PlayerFixture::call(const void* address, const std::string& name) {
  names_.emplace_back(format("%p", address), name);
}

std::string PlayerFixture::take() { return take({}); }

std::string PlayerFixture::take(const std::vector<std::string>& beginnings) {
  std::string text;
  for (std::string line : sim::takeTranscript()) {
    for (const auto& [address, name] : names_) {
      for (std::size_t at; (at = line.find(address)) != std::string::npos;) {
        line.replace(at, address.size(), name);
      }
    }
    bool wanted = beginnings.empty() && line.rfind("read ", 0) != 0;
    for (const std::string& beginning : beginnings) {
      wanted = wanted || line.rfind(beginning, 0) == 0;
    }
    if (wanted) {
      text += line + "\n";
    }
  }
  return text;
}

std::string PlayerFixture::run(const std::function<int()>& act) {
  take();
  const int result = act();
  return take() + format("= %d", result);
}

void inChild(const std::function<void()>& body) {
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    body();
    fflush(nullptr);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "in the child, status " << status;
}

void runRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PlayerFixture fixture;
    IMediaPlayer& player = fixture.withPlayer();
    if (row.stage) {
      row.stage(fixture);
    }
    EXPECT_EQ(fixture.run([&] { return row.act(player); }), row.expected);
  }
}
