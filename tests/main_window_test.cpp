// The main window as the user meets it: its controls, keyboard and start-up look.
#include "shell/window/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <optional>
#include <vector>

#include "shell/browser/html_viewer.h"
#include "shell/controls/controls.h"
#include "shell/controls/qt_text.h"
#include "tests/support/http_server.h"
#include "tests/support/shown_window.h"
#include "tests/support/text_printer.h"

namespace veltrano {
namespace {

using test::kGuiTimeout;
using MainWindowTest = test::ShownWindowTest;

// ---------------------------------------------------------------------------------------------
// The nine controls.

struct ControlRow {
  // The name passed to Control() to find the widget in the window.
  const char* name;
  // The most derived class name from the widget's meta-object, compared as a string, so a subclass
  // of the expected class would not match.
  const char* kind;
  // The position and size relative to the parent, expected to stay the same whatever the window's
  // size.
  QRect geometry;
  // A label's or button's caption; nullptr for the boxes and the browser.
  const char* caption;
};

// Rows are in layout order, not focus order; the Tab test lists its own order.
const ControlRow kControls[] = {
    {"超文本浏览框1", "veltrano::HtmlViewer", {0, 8, 1000, 550}, nullptr},
    {"标签1", "veltrano::Label", {8, 569, 80, 24}, "输入页面地址："},
    {"编辑框1", "veltrano::EditBox", {96, 569, 896, 24}, nullptr},
    {"编辑框3", "veltrano::EditBox", {8, 601, 432, 24}, nullptr},
    {"按钮2", "veltrano::Button", {447, 601, 64, 24}, "搜索"},
    {"标签2",
     "veltrano::Label",
     {519, 601, 400, 24},
     "右键－>属性 复制需要下载的URL到“输入页面地址”栏后点击转换按钮。\r\n"},
    {"按钮1", "veltrano::Button", {927, 601, 64, 24}, "转换"},
    {"标签3", "veltrano::Label", {8, 633, 80, 24}, "真实下载地址："},
    {"编辑框2", "veltrano::EditBox", {96, 633, 896, 24}, nullptr},
};

TEST_F(MainWindowTest, ControlsHaveTheirKindsPlacesAndInitialContents) {
  for (const ControlRow& row : kControls) {
    SCOPED_TRACE(row.name);
    QWidget* control = Control(row.name);
    ASSERT_NE(control, nullptr);
    EXPECT_STREQ(control->metaObject()->className(), row.kind);
    EXPECT_EQ(control->geometry(), row.geometry);
    EXPECT_TRUE(control->isVisible());
    EXPECT_TRUE(control->isEnabled());

    // qobject_cast picks the checks for each control's class; a row whose kind matches none of
    // these four classes gets only the common checks above.
    if (auto* label = qobject_cast<Label*>(control)) {
      EXPECT_EQ(label->text(), QString::fromUtf8(row.caption));  // "\r\n" included
      EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    } else if (auto* button = qobject_cast<Button*>(control)) {
      EXPECT_EQ(button->text(), QString::fromUtf8(row.caption));
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    } else if (auto* box = qobject_cast<EditBox*>(control)) {
      // Both the box's byte text and its shown text must start empty.
      EXPECT_EQ(GetEditText(*box), Text());
      EXPECT_TRUE(box->text().isEmpty());
      EXPECT_FALSE(box->isReadOnly());
      EXPECT_EQ(box->echoMode(), QLineEdit::Normal);
    } else if (auto* viewer = qobject_cast<HtmlViewer*>(control)) {
      // The viewer loads its start page asynchronously, so the test polls until its address equals
      // kStartAddress, read as Latin-1.
      EXPECT_TRUE(QTest::qWaitFor(
          [&] { return viewer->url() == QUrl(QString::fromLatin1(MainWindow::kStartAddress)); },
          kGuiTimeout.count()))
          << "not going to the start page";
    }
  }
}

TEST_F(MainWindowTest, ControlsKeepTheirPlacesWhenTheWindowIsResized) {
  // One size larger and one smaller than the area the controls cover, which reaches x 992 and y
  // 657.
  for (const QSize size : {QSize(1400, 900), QSize(500, 300)}) {
    SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
    window_.resize(size);
    // A resize reaches the window through the window system, so the test waits for the new size
    // before it checks the places.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window_.size() == size; }, kGuiTimeout.count()));
    for (const ControlRow& row : kControls) {
      EXPECT_EQ(Control(row.name)->geometry(), row.geometry) << row.name;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The window itself.

TEST_F(MainWindowTest, HasItsCaptionSizePositionFrameAndLook) {
  const QString caption = window_.windowTitle();
  // The caption must be "Veltrano" and an ideographic space (U+3000), followed by more text.
  EXPECT_TRUE(caption.startsWith(QStringLiteral(u"Veltrano\u3000"))) << caption.toStdString();
  EXPECT_GT(caption.size(), QStringLiteral(u"Veltrano\u3000").size()) << "no credit line";

  // The outer size, frame included; centred on the screen with truncated halves.
  const QRect outer = window_.frameGeometry();
  EXPECT_EQ(outer.size(), QSize(1006, 695));
  const QRect screen = window_.screen()->geometry();
  // For a 1920x1080 screen at the origin, the expected top left is ((1920-1006)/2, (1080-695)/2) =
  // (457, 192), since 192.5 is truncated.
  EXPECT_EQ(outer.topLeft(),
            screen.topLeft() + QPoint((screen.width() - 1006) / 2, (screen.height() - 695) / 2));

  const Qt::WindowFlags flags = window_.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowSystemMenuHint));
  EXPECT_EQ(window_.minimumSize(), QSize(0, 0));  // resizable by its frame
  // The width is not capped at the outer width, so the frame can widen the window.
  EXPECT_GT(window_.maximumWidth(), 1006);

  const QList<QSize> icon_sizes = window_.windowIcon().availableSizes();
  for (const int side : {16, 32, 48}) {
    EXPECT_TRUE(icon_sizes.contains(QSize(side, side))) << side << " pixel icon missing";
  }

  EXPECT_TRUE(window_.autoFillBackground());
  // The window paints its own background in the application palette's button colour, not its
  // window colour.
  EXPECT_EQ(window_.palette().color(QPalette::Window),
            QApplication::palette().color(QPalette::Button));
  EXPECT_EQ(window_.font(), QApplication::font());
}

// The layout's places are fixed, so the window never stays maximised, whoever asks: Wayland's
// frames draw a maximise button whatever the flags say.
TEST_F(MainWindowTest, TurnsMaximisingBack) {
  const QSize size = window_.size();
  // The maximised state is requested directly rather than through the frame's button.
  window_.setWindowState(Qt::WindowMaximized);
  // The window must drop the maximised state and also return to the size it had before.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.isMaximized() && window_.size() == size; },
                              kGuiTimeout.count()));
  EXPECT_EQ(window_.windowState(), Qt::WindowNoState);
}

// Ink: the pixels of a rendered widget that differ from its background colour.
struct InkBounds {
  // -1 means no ink was found; top stays -1 for an image that is all one colour.
  int top = -1, bottom = -1, right = -1;
};

InkBounds FindInk(const QImage& image) {
  // The top left pixel is taken as the background colour, so ink there would not be counted.
  const QRgb background = image.pixel(0, 0);
  InkBounds ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == background) continue;
      // top is the first row that has ink and bottom the last; right is the rightmost ink column
      // over all rows.
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      ink.right = std::max(ink.right, x);
    }
  }
  return ink;
}

QImage Render(const QString& caption, const QSize& size) {
  // A standalone label with the same caption and size gives a reference rendering, independent of
  // the window.
  Label label(QStringLiteral("probe"), caption, nullptr);
  label.resize(size);
  return label.grab().toImage();
}

TEST_F(MainWindowTest, HintShowsOneLineVerticallyCentred) {
  auto* hint = qobject_cast<Label*>(Control("标签2"));
  ASSERT_NE(hint, nullptr);
  const QImage shown = hint->grab().toImage();
  QString one_line = hint->text();
  // chop(2) drops the last two characters, which the table shows to be "\r\n".
  one_line.chop(2);  // without its "\r\n"
  // Pixel-for-pixel equality with the one-line rendering shows that the line break adds neither a
  // second line nor a shift.
  EXPECT_EQ(shown, Render(one_line, hint->size())) << "the trailing line break changed the look";

  const InkBounds ink = FindInk(shown);
  ASSERT_GE(ink.top, 0) << "nothing drawn";
  // Centred ink has top + bottom equal to height - 1. For a height of 24 and ink on rows 7 to 16,
  // 7 + 16 = 23 = 24 - 1; a difference of up to 4 pixels is allowed.
  EXPECT_LE(std::abs((ink.top + ink.bottom) - (shown.height() - 1)), 4)
      << "text rows " << ink.top << ".." << ink.bottom << " not centred in " << shown.height();
}

TEST(LabelTest, ShowsAmpersandLiterally) {
  const QSize size(200, 24);
  // As a mnemonic marker "&" would vanish and "R&D" would be no wider than "RD".
  EXPECT_GT(FindInk(Render(QStringLiteral("R&D"), size)).right,
            FindInk(Render(QStringLiteral("RD"), size)).right);
}

// ---------------------------------------------------------------------------------------------
// Keyboard.

TEST_F(MainWindowTest, TabAndShiftTabVisitTheControlsInOrder) {
  const struct {
    const char* name;
    Qt::Key key;
    // Shift+Tab arrives as Key_Backtab with Shift held, so it is sent that way.
    Qt::KeyboardModifiers modifiers;  // as the keyboard reports them
    std::vector<const char*> order;   // from 按钮1, the focus visits these in turn
  } kRounds[] = {
      {"Tab",
       Qt::Key_Tab,
       Qt::NoModifier,
       {"编辑框1", "编辑框2", "超文本浏览框1", "编辑框3", "按钮2", "按钮1"}},
      {"Shift+Tab",
       Qt::Key_Backtab,
       Qt::ShiftModifier,
       {"按钮2", "编辑框3", "超文本浏览框1", "编辑框2", "编辑框1", "按钮1"}},
  };
  // The focus checks start only after the start page has loaded.
  ASSERT_TRUE(WaitForStartPage());
  EXPECT_EQ(FocusedControlName(), QStringLiteral("按钮1")) << "not where the focus starts";
  for (const auto& round : kRounds) {
    SCOPED_TRACE(round.name);
    // Each order ends on 按钮1, so one full cycle brings the focus back to the start of the next
    // round.
    ASSERT_EQ(FocusedControlName(), QStringLiteral("按钮1"));
    for (const char* expected : round.order) {
      PressKey(round.key, round.modifiers);
      // The focus moves through queued events, so each step polls for the expected name and
      // reports where the focus actually is.
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return FocusedControlName() == QString::fromUtf8(expected); }, kGuiTimeout.count()))
          << "expected " << expected << ", focus is on " << FocusedControlName().toStdString();
    }
  }
}

TEST_F(MainWindowTest, EnterDoesNothing) {
  // Both boxes are filled so that a conversion or search started by Enter would have something to
  // act on.
  SetEditText(window_.PageAddressBox(), "http://example.invalid/a");
  SetEditText(window_.KeywordBox(), "key");
  // The spies count clicked signals, so any click of either button by Enter shows up.
  QSignalSpy convert(&window_.ConvertButton(), &QPushButton::clicked);
  QSignalSpy search(&window_.SearchButton(), &QPushButton::clicked);
  for (const char* name : {"按钮1", "编辑框1", "编辑框2", "编辑框3", "按钮2"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(FocusControl(name));

    PressKey(Qt::Key_Return);
    // The keypad Enter is a different key, reported with KeypadModifier, and is tested on its own.
    PressKey(Qt::Key_Enter, Qt::KeypadModifier);
    // Queued events run here, so any handling of the two keys is over before the checks.
    QApplication::processEvents();

    EXPECT_TRUE(convert.isEmpty());
    EXPECT_TRUE(search.isEmpty());
    EXPECT_TRUE(window_.isVisible());
    EXPECT_EQ(FocusedControlName(), QString::fromUtf8(name));
    EXPECT_EQ(GetEditText(window_.PageAddressBox()), Text("http://example.invalid/a"));
    EXPECT_EQ(GetEditText(window_.KeywordBox()), Text("key"));
    // The result box stays empty because no conversion ran.
    EXPECT_EQ(GetEditText(window_.ResultBox()), Text());
  }
}

// Not from inside the browser: QWebEngine keeps the Esc key press to itself (only its release
// comes back), which the window accepts as the view using the key.
TEST_F(MainWindowTest, EscapeClosesTheWindowFromEveryOtherControl) {
  for (const char* name : {"按钮1", "编辑框1", "编辑框2", "编辑框3", "按钮2"}) {
    SCOPED_TRACE(name);
    // The window is shown again for each control, since the Escape of the round before hid it.
    window_.ShowCentred();
    // The key press only reaches the control once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    ASSERT_TRUE(FocusControl(name));

    PressKey(Qt::Key_Escape);

    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.isVisible(); }, kGuiTimeout.count()));
  }
}

TEST_F(MainWindowTest, EscapeEndsTheEventLoopWithExitCodeZero) {
  // A zero-delay timer presses Escape once exec() is running, so closing happens inside the event
  // loop.
  QTimer::singleShot(0, &window_, [this] { PressKey(Qt::Key_Escape); });
  // Fails the test instead of hanging it if the window stays open.
  QTimer::singleShot(kGuiTimeout, &window_, [] { QApplication::exit(1); });
  // exec() returning 0 shows that Escape ended the loop, not the timeout, which returns 1.
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(window_.isVisible());
}

// ---------------------------------------------------------------------------------------------
// A box's Text round trip.

TEST_F(MainWindowTest, BoxGivesBackTheGivenTextByteForByte) {
  const struct {
    const char* name;
    // The bytes given to the box, in the box's byte encoding.
    Text given;
    const char* shown;  // UTF-8
  } kRows[] = {
      {"GBK", "ftp://\xB5\xE7\xD3\xB0/a b.rmvb", "ftp://电影/a b.rmvb"},
      {"ideographic spaces", "\xA1\xA1key\xA1\xA1", "\u3000key\u3000"},
      {"line breaks and tab", "a\tb\r\nc", "a\tb\r\nc"},
      {"right-to-left override shows as an escape",
       "a\xE2\x80\xAE"
       "b",
       "a%E2%80%AEb"},
      {"line separator shows as an escape",
       "a\xE2\x80\xA8"
       "b",
       "a%E2%80%A8b"},
      {"lone lead byte at the end", "abc\xB5", "abc\uFFFD"},
      {"cut-off pair before a space", "\xB5 a", "\uFFFD a"},
      {"byte 0x80", "\x80", "\uFFFD"},
      {"two invalid pairs that make one four-byte character", "\x81\x30\x81\x30", "\u0080"},
      {"empty", "", ""},
  };
  for (const auto& row : kRows) {
    // Every row is given to each of the three boxes.
    for (EditBox* box : {&window_.PageAddressBox(), &window_.ResultBox(), &window_.KeywordBox()}) {
      SCOPED_TRACE(testing::Message() << row.name << " in " << box->objectName().toStdString());
      SetEditText(*box, row.given);
      // The given bytes come back unchanged, even those the box shows as U+FFFD or as %-escapes.
      EXPECT_EQ(GetEditText(*box), row.given);
      EXPECT_EQ(box->text(), QString::fromUtf8(row.shown));
    }
  }
}

TEST_F(MainWindowTest, BoxChangedByTheUserGivesTheEncodingOfWhatItShows) {
  const struct {
    const char* name;
    Text given;         // what the box holds before the user types
    const char* typed;  // UTF-8, one key press per character
    Text expected;
  } kRows[] = {
      {"ASCII into an empty box", "", "ftp://a b", "ftp://a b"},
      {"GBK characters", "", "电影", "\xB5\xE7\xD3\xB0"},
      {"Hangul, outside GBK", "", "한", "\x83\x36\x84\x33"},
      {"euro sign, outside GBK", "", "€", "\xA2\xE3"},
      {"beyond the basic plane", "", "😀", "\x94\x39\xFC\x36"},
      {"after a given GBK text", "\xB5\xE7", "影", "\xB5\xE7\xD3\xB0"},
      // The undecodable byte showed as U+FFFD; once edited, that is what the box holds.
      {"after a given invalid byte", "abc\xB5", "d",
       "abc\x84\x31\xA4\x37"
       "d"},
  };
  EditBox& box = window_.PageAddressBox();
  ASSERT_TRUE(FocusControl("编辑框1"));
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.name);
    SetEditText(box, row.given);
    // end(false) moves the cursor to the end without selecting, so the typed characters are
    // appended.
    box.end(false);
    TypeText(&box, QString::fromUtf8(row.typed));
    // After typing, the box holds the encoding of what it shows; in the rows, characters outside
    // GBK come out as four-byte sequences.
    EXPECT_EQ(GetEditText(box), row.expected);
  }
}

TEST_F(MainWindowTest, UndoAndRedoBringBackEveryGivenTextByteForByte) {
  const Text undecodable = "abc\xB5";  // shows as "abc\uFFFD"
  const struct {
    const char* step;
    Qt::Key key;  // Key_unknown: type "d" at the end instead
    Qt::KeyboardModifiers modifiers;
    Text expected;
  } kSteps[] = {
      {"undo the last given text", Qt::Key_Z, Qt::ControlModifier, ""},
      {"undo the emptying", Qt::Key_Z, Qt::ControlModifier, "given"},
      {"undo the first given text", Qt::Key_Z, Qt::ControlModifier, "typed"},
      {"redo with Ctrl+Y", Qt::Key_Y, Qt::ControlModifier, "given"},
      {"redo with Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, ""},
      {"redo to the undecodable bytes", Qt::Key_Y, Qt::ControlModifier, undecodable},
      {"typing after them", Qt::Key_unknown, Qt::NoModifier,
       "abc\x84\x31\xA4\x37"
       "d"},
      {"undo only the typing", Qt::Key_Z, Qt::ControlModifier, undecodable},
  };
  // Each box builds the same undo history: typed "typed", then "given", then empty, then the
  // undecodable bytes.
  for (const char* name : {"编辑框1", "编辑框2", "编辑框3"}) {
    SCOPED_TRACE(name);
    auto* box = qobject_cast<EditBox*>(Control(name));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(FocusControl(name));
    TypeText(box, QStringLiteral("typed"));
    SetEditText(*box, "given");
    SetEditText(*box, "");
    // With that history the steps go back to "", "given" and "typed", then forward to "given", ""
    // and the undecodable bytes, which must return byte for byte.
    SetEditText(*box, undecodable);
    for (const auto& step : kSteps) {
      SCOPED_TRACE(step.step);
      // A Key_unknown step types "d" at the end instead of pressing a key, so the next undo can be
      // checked to remove only the typing.
      if (step.key == Qt::Key_unknown) {
        box->end(false);
        TypeText(box, QStringLiteral("d"));
      } else {
        PressKey(step.key, step.modifiers);
      }
      EXPECT_EQ(GetEditText(*box), step.expected);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The screenshots the README shows: the window at start, and after a conversion.

// A film page laid out as such sites lay them out, in GBK, with kFilmPage's download list.
constexpr const char* kShowcasePage =
    "<html><head><meta charset=\"gbk\"><title>\xCA\xBE\xC0\xFD\xD3\xB0\xC6\xAC - "
    "\xCA\xBE\xC0\xFD\xD3\xB0\xCA\xD3\xD5\xBE</title><style>\n"
    "body{margin:0;font-family:sans-serif;background:#fff;color:#222}\n"
    ".bar{background:#2b4c7e;color:#fff;padding:12px 24px;font-size:20px}\n"
    ".film{display:flex;padding:18px 24px}\n"
    ".poster{width:140px;height:196px;background:#c9d3e0;border:1px solid "
    "#8a9bb3;margin-right:24px}\n"
    "h1{font-size:22px;margin:0 0 10px}\n"
    "p{margin:6px 0}\n"
    ".list{margin:0 24px;border:1px solid #ccc;padding:8px 16px;background:#fafafa}\n"
    "a{color:#1a5fb4}\n"
    "</style></head><body>\n"
    "<div class=\"bar\">\xCA\xBE\xC0\xFD\xD3\xB0\xCA\xD3\xD5\xBE</div>\n"
    "<div class=\"film\"><div class=\"poster\"></div><div><h1>\xCA\xBE\xC0\xFD\xD3\xB0\xC6\xAC "
    "(2026)</h1>\n"
    "<p>"
    "\xC0\xE0\xD0\xCD\xA3\xBA\xBE\xE7\xC7\xE9\xA1\xA1\xB5\xD8\xC7\xF8\xA3\xBA\xCA\xBE\xC0\xFD\xA1"
    "\xA1\xD3\xEF\xD1\xD4\xA3\xBA\xD6\xD0\xCE\xC4</p>\n"
    "<p>"
    "\xBC\xF2\xBD\xE9\xA3\xBA\xD2\xBB\xB2\xBF\xD3\xC3\xC0\xB4\xD1\xDD\xCA\xBE\xCF\xC2\xD4\xD8\xB5"
    "\xD8\xD6\xB7\xD7\xAA\xBB\xBB\xB5\xC4\xD3\xB0\xC6\xAC\xA3\xAC\xB1\xBE\xD2\xB3\xD3\xC9\xB2\xE2"
    "\xCA\xD4\xCC\xD7\xBC\xFE\xD4\xDA\xB1\xBE\xBB\xFA\xCC\xE1\xB9\xA9\xA1\xA3</p></div></div>\n"
    "<div class=\"list\"><b>\xCF\xC2\xD4\xD8\xB5\xD8\xD6\xB7</b><p><a "
    "href=\"#\">\xD6\xD0\xCE\xC4.mkv</a></p><p><a href=\"#\">b.mkv</a></p></div>\n"
    "<script>var "
    "g_downUrlList=[\"ftp%3A%2F%2Fdl.example%2F%D6%D0%CE%C4.mkv\",\"ftp%3A%2F%2Fdl.example%2Fb."
    "mkv\"];</script>\n"
    "</body></html>";
// The showcase page's title bar colour, and the start page's background.
const QColor kShowcaseBarColour(0x2B, 0x4C, 0x7E);
const QColor kStartPageColour(0xF7, 0xF7, 0xF4);
constexpr int kStartPageMargin = 20;  // half the start page's padding

// The window with its frame as it is on the screen, once the browser shows `colour` at `point`
// (in the browser's coordinates): the page has been painted. A null image if it never was.
QImage GrabWhenBrowserShows(MainWindow& window, QPoint point, const QColor& colour) {
  const QRect frame = window.frameGeometry();
  // The browser point is mapped to global coordinates, then made relative to the frame's top left,
  // the origin of the grabbed image.
  const QPoint in_shot = window.Browser().mapToGlobal(point) - frame.topLeft();
  QImage shot;
  const bool painted = QTest::qWaitFor(
      [&] {
        // Window id 0 grabs from the screen, so the frame and anything drawn over the window are
        // included.
        shot = window.screen()
                   ->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
                   .toImage();
        // The grab is repeated until the pixel shows the expected colour, meaning the page has
        // been painted.
        return shot.pixelColor(in_shot) == colour;
      },
      kGuiTimeout.count());
  // A timeout gives a null image, which the callers check before they save.
  return painted ? shot : QImage();
}

TEST_F(MainWindowTest, SavesTheStartScreenshot) {
  ASSERT_TRUE(WaitForStartPage());
  // In the page's left margin, which no text of the page reaches.
  const QImage shot = GrabWhenBrowserShows(
      window_, {kStartPageMargin, window_.Browser().rect().center().y()}, kStartPageColour);
  ASSERT_FALSE(shot.isNull()) << "the start page was never painted";
  // The path comes from the VELTRANO_SCREENSHOT_PATH macro.
  EXPECT_TRUE(shot.save(QStringLiteral(VELTRANO_SCREENSHOT_PATH)));
}

TEST_F(MainWindowTest, SavesTheConversionScreenshot) {
  ASSERT_TRUE(WaitForStartPage());
  test::HttpServer server;
  // The local server answers the film page with the GBK page and a GBK content type.
  server.Serve("/film/1.html",
               test::Reply::Close(test::HttpResponse("200 OK", kShowcasePage,
                                                     "Content-Type: text/html; charset=gbk\r\n")));
  SetEditText(window_.PageAddressBox(), Text(server.Url("/film/1.html")));
  // A real mouse click on 按钮1 starts the conversion.
  QTest::mouseClick(&window_.ConvertButton(), Qt::LeftButton);
  // The result is checked right after the click, with no wait. It is the first list entry, with
  // its %-escapes decoded and its GBK bytes shown as Chinese.
  ASSERT_EQ(window_.ResultBox().text(), QStringLiteral(u"ftp://dl.example/中文.mkv"));

  // (8, 8) lies inside the page's top bar, so matching the bar colour there means the film page
  // has been painted.
  const QImage shot = GrabWhenBrowserShows(window_, {8, 8}, kShowcaseBarColour);
  ASSERT_FALSE(shot.isNull()) << "the film page was never painted";
  EXPECT_TRUE(shot.save(QStringLiteral(VELTRANO_CONVERSION_SCREENSHOT_PATH)));
}

}  // namespace
}  // namespace veltrano
