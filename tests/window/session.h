#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace morvin {

// The real program in a real window, driven only through the window system: an Xvfb display of
// its own, the program started in a fresh directory, input injected with the XTest extension
// and the screen read back from the window.
class WindowSession {
 public:
  // How the program is started: in the session's directory, given the data files beforehand,
  // or elsewhere with that directory, empty, as its argument.
  enum class Start { InDirectory, DirectoryArgument };

  // The program up in its main loop, the welcome key given, on a display of that many bits
  // per pixel.
  explicit WindowSession(int depth = 24, Start start = Start::InDirectory);
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Input at screen pixels (x 0..319, y 0..199): the centre of the pixel, or a point inside it
  // given in eighths from its top left corner.
  void move(int x, int y, int eighthX = 4, int eighthY = 4);
  void down(int button = 1);
  void up(int button = 1);
  void click(int x, int y, double seconds, int button = 1);
  void key(const char* keysym);
  void type(const std::string& text);  // letters, digits, '.' and '\r' for Enter
  void pause(double seconds);
  // The input given inside sent to the display at once, as one burst a quick hand makes.
  void burst(const std::function<void()>& input);

  // The screen as the window shows it: the grey level (0..255) at the centre of a pixel.
  int level(int x, int y);
  bool white(int x, int y) { return level(x, y) >= 200; }
  bool black(int x, int y) { return level(x, y) <= 40; }
  bool highlighted(int x, int y);  // colour 7, light grey
  // Whether any pixel of the screen rectangle shows something other than black.
  bool anyLit(int x1, int y1, int x2, int y2);
  // The whole window as it shows, 8-bit red, green and blue a pixel, row by row.
  struct Capture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
  };
  Capture capture();
  // The screen column, of x1..x2 on row y, under the brightest point the window shows, read as
  // the program reads a window position; -1 when all is black. In a window of an odd size the
  // picture is smoothed across pixel edges, so a lone pixel shows as a soft peak.
  int brightestColumn(int y, int x1, int x2);
  // Waits for a screen condition; false when it is not met within the time.
  bool waitFor(const std::function<bool()>& condition, double seconds = 5.0);

  void resize(int width, int height);
  void destroyWindow();     // as a window manager's kill of the window does
  void signal(int number);  // to the program
  void loseDisplay();       // the X server ends under the program
  // Waits for the program's end; its exit status, or -1 when it did not end in time.
  int waitForExit(double seconds = 10.0);
  bool running();
  const std::filesystem::path& dir() const { return dir_; }
  const std::filesystem::path& startedIn() const { return cwd_; }  // the program's current one
  std::string output() const;  // what the program printed on standard output

 private:
  void startDisplay();
  void startProgram();
  void findWindow();
  void locate();  // the window's place on the root and the picture's place in it
  // Window coordinates of a point of a screen pixel.
  int windowX(int x, int eighth) const;
  int windowY(int y, int eighth) const;
  void flush();

  std::filesystem::path dir_;
  Start start_;
  std::filesystem::path cwd_;
  int depth_;
  pid_t xvfb_ = -1, program_ = -1;
  int status_ = -1;
  Display* display_ = nullptr;
  Window window_ = 0;
  int rootX_ = 0, rootY_ = 0, width_ = 0, height_ = 0;
  int pictureX_ = 0, pictureY_ = 0, pictureW_ = 1, pictureH_ = 1;
  bool bursting_ = false;
};

}  // namespace morvin
