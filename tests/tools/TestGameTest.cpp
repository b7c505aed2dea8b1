// emberwatch-test-game under a private X server with openbox, seen the way
// Emberwatch sees the game: from another X client.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "WaitFor.h"
#include "XServerTest.h"

// Passed to posix_spawn, so the game starts with the environment this process has at that moment.
extern char** environ;

namespace tools {
namespace {

using testing_support::WaitFor;

// The window class expected when the game is started without --class.
constexpr const char* kGameClass = "Diablo IV Main Window Class";
// The default window, 1280x720 at 100,100, ends at 1380,820 and so fits on this screen. The
// fullscreen test repeats 1920, 1080 and the middle column 960, which have to change along with
// it.
constexpr testing_support::Desktop kDesktop{testing_support::XvfbServer::WindowManager::kOpenbox, 1920, 1080};
// Width, height, then the frame's x and y. Tests that use it read column 320, the middle of the
// 640.
constexpr const char* kSmallWindow = "640x360+40+30";
constexpr int kLineTimeoutMs = 10000;
// XGetWindowProperty counts its limit in 32-bit units, so at most 4096 bytes of a property are
// read.
constexpr long kMaxPropertyLongs = 1024;

// emberwatch-test-game started with `arguments`, its output on a pipe;
// killed and reaped when the object goes away if it still runs.
class TestGameProcess {
 public:
  explicit TestGameProcess(std::vector<std::string> arguments) {
    // The program's path becomes argv[0]. It goes in before the pointers are collected, since
    // inserting moves the strings they point into.
    arguments.insert(arguments.begin(), TEST_GAME_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
      argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    int output[2];
    // Close-on-exec keeps both pipe ends out of the game; the copy dup2 makes on its standard
    // output does not carry the flag and stays open. If the pipe fails, both members remain -1 and
    // the destructor has nothing to do.
    if (pipe2(output, O_CLOEXEC) != 0) {
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      // After a failed start the id holds no usable value; -1 makes the destructor and WaitForExit
      // leave it alone.
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end, reading would not see the end of the output when the
    // game exits.
    close(output[1]);
    output_ = output[0];
  }
  ~TestGameProcess() {
    // A positive id means a child not yet reaped. SIGKILL cannot be caught or ignored, so the
    // blocking waitpid returns, and it also collects a child that has already ended.
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) {
      close(output_);
    }
  }
  TestGameProcess(const TestGameProcess&) = delete;
  TestGameProcess& operator=(const TestGameProcess&) = delete;

  // The id from the "window 0x<id>" line; None when no such line comes.
  Window ReadWindow() const {
    const std::string line = ReadLine();
    const std::string prefix = "window 0x";
    if (line.rfind(prefix, 0) != 0) {
      return None;
    }
    char* end = nullptr;
    const unsigned long id = std::strtoul(line.c_str() + prefix.size(), &end, 16);
    // Anything after the hex digits makes the line invalid: "window 0x1a00003" gives 0x1a00003,
    // "window 0x1a zz" gives None. With no digits strtoul returns 0, which is None as well.
    return *end == '\0' ? id : None;
  }

  // Call it only while the game runs: pid_ is -1 after a failed start or a finished WaitForExit,
  // and kill takes -1 to mean every process it may signal.
  void Signal(int number) const { kill(pid_, number); }

  // The exit status, or -1 when it does not exit normally in time.
  int WaitForExit() {
    int status = 0;
    // With WNOHANG waitpid returns 0 while the game still runs, so the condition holds only once
    // the child has been reaped.
    if (pid_ <= 0 || !WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; })) {
      return -1;
    }
    // Once reaped, the id may go to another process, so the destructor must not signal it.
    pid_ = -1;
    // A game ended by a signal it did not handle gives -1, which keeps it apart from one that
    // handled the signal and exited with 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string ReadLine() const {
    std::string line;
    pollfd ready{output_, POLLIN, 0};
    char ch = 0;
    // Reads single bytes so that nothing after the newline is taken from the pipe. The timeout
    // starts anew for each byte. On a timeout or at the end of the output, what has arrived so far
    // is returned.
    while (poll(&ready, 1, kLineTimeoutMs) == 1 && read(output_, &ch, 1) == 1 && ch != '\n') {
      line.push_back(ch);
    }
    return line;
  }

  pid_t pid_ = -1;
  int output_ = -1;
};

// The items of `window`'s property `name`: char for 8-bit, long-sized for
// 32-bit properties, as Xlib hands them out. Empty when it is absent.
template <typename Item>
std::vector<Item> ReadProperty(Display* display, Window window, const char* name) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  std::vector<Item> items;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, kMaxPropertyLongs, False,
                         AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
      data != nullptr) {
    // The count is in items, not bytes. Xlib stores 32-bit items as longs, so Item has to be
    // long-sized for them, as Atom is.
    const auto* first = reinterpret_cast<const Item*>(data);
    items.assign(first, first + count);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return items;
}

// None when the request fails, as for a window that is gone; the loop in Frame ends on that.
Window Parent(Display* display, Window window) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(display, window, &root, &parent, &children, &count);
  if (children != nullptr) {
    XFree(children);
  }
  return parent;
}

// The window manager's frame: the ancestor that is a child of the root.
Window Frame(Display* display, Window window) {
  const Window root = DefaultRootWindow(display);
  // Stops below the root. A window without a frame is returned itself, which is how a caller can
  // tell that it has none.
  for (Window parent = Parent(display, window); parent != root && parent != None; parent = Parent(display, window)) {
    window = parent;
  }
  return window;
}

XWindowAttributes Attributes(Display* display, Window window) {
  // Zeroed first, so a failed request reads as a window of no size that is not viewable.
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, window, &attributes);
  return attributes;
}

bool IsHidden(Display* display, Window window) {
  const auto states = ReadProperty<Atom>(display, window, "_NET_WM_STATE");
  return std::find(states.begin(), states.end(), XInternAtom(display, "_NET_WM_STATE_HIDDEN", False)) != states.end();
}

// IsViewable also requires each ancestor to be mapped, so a window inside an unmapped frame does
// not count as on screen.
bool IsOnScreen(Display* display, Window window) { return Attributes(display, window).map_state == IsViewable; }

// The pixels down the column at `x` of what `window` shows, top to bottom;
// empty while the window cannot be read (not viewable).
std::vector<unsigned long> Column(Display* display, Window window, int x) {
  const XWindowAttributes attributes = Attributes(display, window);
  std::vector<unsigned long> pixels;
  XImage* image = XGetImage(display, window, x, 0, 1, static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) {
    return pixels;
  }
  for (int y = 0; y < attributes.height; ++y) {
    pixels.push_back(XGetPixel(image, 0, y));
  }
  XDestroyImage(image);
  return pixels;
}

// Whether the scene covers the column at `x`: a background alone is one colour.
bool ShowsSceneAt(Display* display, Window window, int x) {
  const std::vector<unsigned long> pixels = Column(display, window, x);
  // The set drops repeated colours. Two are still not enough, and an unreadable window gives an
  // empty column and so false, which lets callers poll this while the window is coming up.
  return std::set<unsigned long>(pixels.begin(), pixels.end()).size() > 2;
}

// On the test server's 24-bit screen a pixel is 0xRRGGBB.
bool IsDark(unsigned long pixel) {
  // Each channel has to stay below the limit: 0x203040 is dark, 0x206040 is not, because its green
  // is exactly 0x60.
  constexpr unsigned long kDarkChannel = 0x60;
  return ((pixel >> 16) & 0xFF) < kDarkChannel && ((pixel >> 8) & 0xFF) < kDarkChannel && (pixel & 0xFF) < kDarkChannel;
}

// Sends the message a window manager sends when the user closes a window. With an empty event mask
// it goes to the client that created the window.
void SendCloseRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  // The caller next waits for the process to exit, which sends nothing over this connection, so
  // the event has to be pushed out here.
  XFlush(display);
}

// Runs `xdotool <command> <window> <arguments>`.
void Xdotool(const std::string& command, Window window, const std::string& arguments = {}) {
  const std::string line = "xdotool " + command + " " + std::to_string(window) + " " + arguments;
  // A failed ASSERT leaves only this helper; the calling test records the failure and goes on.
  ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

// One X server with openbox for the suite, its screen large enough for the
// default window, since only what is on screen can be read back; per test a
// probe connection.
class TestGameTest : public testing_support::XServerTest<kDesktop> {
 public:
  // The handler applies to the whole process, so it also covers the probe connections. Xlib's
  // default handler would end the test process on the first failed request.
  static void SetUpTestSuite() {
    XServerTest::SetUpTestSuite();
    // The game's window may be gone or unviewable when the probe asks;
    // such a request then fails and says so through its result.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
};

TEST_F(TestGameTest, ShowsAFramedWindowWithTheGamesNamesWhereAsked) {
  struct Case {
    std::vector<std::string> arguments;
    std::string windowClass;
    int x, y, width, height;  // of the frame's origin and the window's size
  };
  const Case cases[] = {
      {{}, kGameClass, 100, 100, 1280, 720},
      {{"--class", "Wine Test Class", "--geometry", kSmallWindow}, "Wine Test Class", 40, 30, 640, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowClass);
    TestGameProcess game(c.arguments);
    const Window window = game.ReadWindow();
    ASSERT_NE(window, None);

    XClassHint hint{};
    ASSERT_NE(XGetClassHint(probe_, window, &hint), 0);
    EXPECT_STREQ(hint.res_name, "diablo iv.exe");
    EXPECT_STREQ(hint.res_class, c.windowClass.c_str());
    XFree(hint.res_name);
    XFree(hint.res_class);
    char* title = nullptr;
    ASSERT_NE(XFetchName(probe_, window, &title), 0);
    EXPECT_STREQ(title, "Diablo IV");
    XFree(title);
    // The property's bytes need not end in a zero, so the string is built from the range.
    const auto utf8Title = ReadProperty<char>(probe_, window, "_NET_WM_NAME");
    EXPECT_EQ(std::string(utf8Title.begin(), utf8Title.end()), "Diablo IV");

    const Window frame = Frame(probe_, window);
    EXPECT_NE(frame, window) << "not framed by the window manager";
    // The frame is a child of the root, so its x and y are screen positions; the window's own are
    // relative to its parent. The size is taken from the window, since the frame adds its
    // decorations.
    const XWindowAttributes frameAttributes = Attributes(probe_, frame);
    EXPECT_EQ(frameAttributes.x, c.x);
    EXPECT_EQ(frameAttributes.y, c.y);
    const XWindowAttributes attributes = Attributes(probe_, window);
    EXPECT_EQ(attributes.width, c.width);
    EXPECT_EQ(attributes.height, c.height);

    // The window id can arrive before the first picture is drawn, so the scene is waited for.
    EXPECT_TRUE(WaitFor([&] { return ShowsSceneAt(probe_, window, c.width / 2); }));
    const std::vector<unsigned long> corner = Column(probe_, window, 0);
    // Must hold before the next check, which steps a quarter of the height into the column: 180
    // pixels for the default window.
    ASSERT_EQ(corner.size(), static_cast<std::size_t>(c.height));
    EXPECT_TRUE(std::all_of(corner.begin(), corner.begin() + c.height / 4, IsDark)) << "the overlay's corner is bright";
  }
}

TEST_F(TestGameTest, FullscreenItCoversTheScreenWithoutAFrame) {
  TestGameProcess game({"--fullscreen"});
  const Window window = game.ReadWindow();
  ASSERT_NE(window, None);

  const auto states = ReadProperty<Atom>(probe_, window, "_NET_WM_STATE");
  EXPECT_NE(std::find(states.begin(), states.end(), XInternAtom(probe_, "_NET_WM_STATE_FULLSCREEN", False)),
            states.end());
  EXPECT_TRUE(WaitFor([&] {
    // Start values other than 0, so that a failed translation does not pass for a window at the
    // screen's origin.
    int x = -1;
    int y = -1;
    Window child = None;
    XTranslateCoordinates(probe_, window, DefaultRootWindow(probe_), 0, 0, &x, &y, &child);
    const XWindowAttributes attributes = Attributes(probe_, window);
    return x == 0 && y == 0 && attributes.width == 1920 && attributes.height == 1080;
  }));
  EXPECT_TRUE(WaitFor([&] { return ShowsSceneAt(probe_, window, 960); }));
}

TEST_F(TestGameTest, MinimisedItIsHiddenAndRestoredItShowsTheSceneAgain) {
  TestGameProcess game({"--geometry", kSmallWindow});
  const Window window = game.ReadWindow();
  ASSERT_NE(window, None);
  // Seeing the scene first makes its return after the restore a real change.
  ASSERT_TRUE(WaitFor([&] { return ShowsSceneAt(probe_, window, 320); }));

  Xdotool("windowminimize", window);
  // Checks both the state the window manager announces and whether the window is really unmapped.
  ASSERT_TRUE(WaitFor([&] { return IsHidden(probe_, window) && !IsOnScreen(probe_, window); }));

  Xdotool("windowactivate", window);
  ASSERT_TRUE(WaitFor([&] { return !IsHidden(probe_, window) && IsOnScreen(probe_, window); }));
  EXPECT_TRUE(WaitFor([&] { return ShowsSceneAt(probe_, window, 320); }));
}

TEST_F(TestGameTest, ResizedTheSceneFillsTheNewSize) {
  TestGameProcess game({"--geometry", kSmallWindow});
  const Window window = game.ReadWindow();
  ASSERT_NE(window, None);

  ASSERT_TRUE(WaitFor([&] { return ShowsSceneAt(probe_, window, 320); }));

  Xdotool("windowsize", window, "1000 600");
  ASSERT_TRUE(WaitFor([&] { return Attributes(probe_, window).width == 1000; }));
  // Column 900 lies beyond the old width of 640, so only a scene drawn for the new size reaches
  // it.
  EXPECT_TRUE(WaitFor([&] { return ShowsSceneAt(probe_, window, 900); }));
}

TEST_F(TestGameTest, EndsWithStatusZero) {
  struct Case {
    const char* how;
    std::function<void(TestGameProcess&, Window)> end;
  };
  const Case cases[] = {
      {"SIGTERM", [](TestGameProcess& game, Window) { game.Signal(SIGTERM); }},
      {"SIGINT", [](TestGameProcess& game, Window) { game.Signal(SIGINT); }},
      {"WM_DELETE_WINDOW", [this](TestGameProcess&, Window window) { SendCloseRequest(probe_, window); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TestGameProcess game({});
    const Window window = game.ReadWindow();
    // Having the window id first means the game is up before it is told to end.
    ASSERT_NE(window, None);
    c.end(game, window);
    EXPECT_EQ(game.WaitForExit(), 0);
  }
}

TEST_F(TestGameTest, RefusesBadArgumentsWithUsageStatus) {
  constexpr int kUsageStatus = 2;
  // Malformed, zero-sized and negative-offset geometry, a missing and an empty class, a value
  // after a plain switch, and a valid switch followed by an option without its value.
  const std::vector<std::string> cases[] = {
      {"--geometry", "wide"}, {"--geometry", "0x360"}, {"--geometry", "640x360-0-0"}, {"--class"},
      {"--class", ""},        {"--fullscreen", "yes"},   {"--fullscreen", "--geometry"},
  };
  for (const auto& arguments : cases) {
    SCOPED_TRACE(arguments.front());
    TestGameProcess game(arguments);
    // A game that accepted the arguments would keep running, and the wait would end with -1, not
    // the usage status.
    EXPECT_EQ(game.WaitForExit(), kUsageStatus);
  }
}

}  // namespace
}  // namespace tools
