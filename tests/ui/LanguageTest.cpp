// The program's texts in the locale's language: under an English locale
// every text of the bar, the main window, the tray menu, the settings, page
// and update dialogs is English and fits its box; under a Chinese locale and
// under C they are the program's own. Screenshots of each are saved.
#include <gtest/gtest.h>

#include <cairo.h>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "ConfigFile.h"
#include "DialogUpdate.h"
#include "EmberwatchMainDlg.h"
#include "ProgramControls.h"
#include "ProgramLocale.h"
#include "ProgramResources.h"
#include "SApplication.h"
#include "TextConversion.h"
#include "TextRenderer.h"
#include "ToolkitEnvironment.h"
#include "Translation.h"
#include "WindowApi.h"

namespace ui {
namespace {

using testing_support::ToolkitEnvironment;

struct Language {
  const char* locale;
  bool isEnglish;
};

bool HasChinese(const std::wstring& text) {
  return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 0x3000 && c <= 0x9FFF; });
}

void UseLocale(const char* locale) {
  ASSERT_FALSE(testing_support::UseProgramLocale(locale).empty()) << locale << " is not installed";
}

class LanguageTest : public ::testing::TestWithParam<Language> {
 protected:
  static void SetUpTestSuite() {
    // No poll reaches a server and no report leaves the machine; the
    // settings start from nothing, whatever the overlay's tests left in the
    // file they share: an event not watched shows no text.
    setenv("EMBERWATCH_API_HOST", "127.0.0.1:1", 1);
    setenv("EMBERWATCH_TRACKING_ADDR", "", 1);
    std::filesystem::remove(testing_support::ConfigFile());
  }
  static void TearDownTestSuite() { std::setlocale(LC_ALL, "C"); }

  // The toolkit starts under the locale, as the program does: its art is
  // chosen as it loads.
  void SetUp() override {
    UseLocale(GetParam().locale);
    environment_ =
        std::make_unique<ToolkitEnvironment>(toolkit::ProgramResources(), controls::RegisterProgramControls);
    ASSERT_TRUE(environment_->IsReady());
  }

  // Checks every shown text under `window` (and its tip), collecting them.
  void CheckTexts(const toolkit::SWindow& window, const os::RECT& host, const std::string& where) {
    for (const auto& child : window.Children()) {
      if (child->IsVisible()) {
        CheckText(*child, window.GetWindowRect(), host, where);
        CheckTexts(*child, host, where);
      }
    }
  }

  void CheckText(const toolkit::SWindow& window, const os::RECT& parent, const os::RECT& host,
                 const std::string& where) {
    const std::wstring& tip = window.GetToolTipText();
    if (!tip.empty()) {
      texts_.insert(tip);
      EXPECT_FALSE(GetParam().isEnglish && HasChinese(tip)) << where << ": tip " << os::WideToUtf8(tip);
    }
    const std::wstring text = window.GetWindowText();
    if (text.empty()) {
      return;
    }
    texts_.insert(text);
    const std::string shown = where + ": \"" + os::WideToUtf8(text) + "\"";
    if (!GetParam().isEnglish) {
      return;
    }
    EXPECT_FALSE(HasChinese(text)) << shown;
    const os::RECT box = window.GetWindowRect();
    const toolkit::TextStyle& style = window.GetTextStyle();
    const os::SIZE size = toolkit::TextRenderer::Measure(text, style.font, style.format.multiLine ? box.Width() : -1);
    EXPECT_LE(size.cx, box.Width()) << shown << " is wider than its box";
    EXPECT_LE(size.cy, box.Height()) << shown << " is taller than its box";
    EXPECT_LE(box.right, std::min(parent.right, host.right)) << shown << " passes its parent's edge";
  }

  void CheckHost(toolkit::SHostWnd& host, const std::string& name) {
    host.UpdateNow();
    CheckTexts(*host.GetRoot(), host.GetRoot()->GetWindowRect(), name);
    const std::string path =
        ToolkitEnvironment::ScreenshotPath("language_" + std::string(GetParam().locale) + "_" + name + ".png");
    EXPECT_EQ(cairo_surface_write_to_png(host.Canvas().Surface(), path.c_str()), CAIRO_STATUS_SUCCESS);
  }

  std::unique_ptr<ToolkitEnvironment> environment_;
  std::set<std::wstring> texts_;
};

TEST_P(LanguageTest, EveryWindowSpeaksTheLocalesLanguageAndFits) {
  auto bar = std::make_unique<EmberwatchMainDlg>();
  ASSERT_NE(bar->Create(0, 0x02010000, os::WS_EX_TOPMOST, 0, 0, 560, 125), 0u);
  os::SendMessage(bar->Handle(), os::WM_INITDIALOG, 0, 0);
  CheckHost(*bar, "bar");
  ASSERT_NE(bar->SettingDialog(), nullptr);
  CheckHost(*bar->SettingDialog(), "settings");
  ASSERT_NE(bar->BrowserDialog(), nullptr);
  CheckHost(*bar->BrowserDialog(), "page");

  DialogUpdate update;
  ASSERT_NE(update.Create(0, os::WS_POPUP, 0, 0, 0, 0, 0), 0u);
  CheckHost(update, "update");

  toolkit::SHostWnd main("LAYOUT:XML_MAINWND");
  ASSERT_NE(main.Create(0, 0, 0, 0, 0, 0, 0), 0u);
  CheckHost(main, "main");

  for (const char* seen : {"地狱狂潮", "监控世界BOSS", "软件已有新版，正在更新中，请稍后....", "事件提醒"}) {
    EXPECT_EQ(texts_.count(os::Utf8ToWide(seen)), GetParam().isEnglish ? 0u : 1u) << seen;
  }
  if (GetParam().isEnglish) {
    for (const char* seen : {"Helltide", "Watch World Boss", "Alerts"}) {
      EXPECT_EQ(texts_.count(os::Utf8ToWide(seen)), 1u) << seen;
    }
  }
}

// The tray menu is only made while it shows: its items' texts are measured
// against the room the menu gives them.
TEST_P(LanguageTest, TrayMenuItemsSpeakTheLocalesLanguageAndFit) {
  const std::optional<std::string_view> bytes = toolkit::SApplication::Instance()->LoadResource("SMENU:menu_tray");
  ASSERT_TRUE(bytes.has_value());
  pugi::xml_document menu;
  ASSERT_TRUE(menu.load_buffer(bytes->data(), bytes->size()));
  const pugi::xml_node root = menu.document_element();
  toolkit::Font font = toolkit::SApplication::Instance()->Definition().DefaultFont();
  font.face = root.attribute("face").value();
  const int room =
      root.attribute("width").as_int() - 2 * root.attribute("margin").as_int() - root.attribute("textOffset").as_int();
  int items = 0;
  for (const pugi::xpath_node& item : root.select_nodes("//item | //submenu")) {
    // As the menu shows them: a radio or check item behind its mark, a submenu before its arrow.
    const pugi::xml_node node = item.node();
    const bool isSubmenu = std::string_view(node.name()) == "submenu";
    const std::string own = os::Translate(isSubmenu ? node.attribute("text").value() : node.text().get());
    const std::wstring text = os::Utf8ToWide(isSubmenu                           ? own + "  ▸"
                                             : node.attribute("radio").as_bool() ? "• " + own
                                             : node.attribute("check").as_bool() ? "√" + own
                                                                                 : own);
    EXPECT_EQ(HasChinese(text), !GetParam().isEnglish) << os::WideToUtf8(text);
    EXPECT_LE(toolkit::TextRenderer::Measure(text, font).cx, room)
        << os::WideToUtf8(text) << ": " << toolkit::TextRenderer::Measure(text, font).cx;
    ++items;
  }
  EXPECT_GE(items, 7);
}

bool IsComment(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  return start != std::string::npos && line.compare(start, 2, "//") == 0;
}

// Texts the code itself shows: every Chinese string literal of the program
// (outside comments) has its English translation.
TEST(CatalogueTest, EveryTextOfTheCodeHasAnEnglishTranslation) {
  UseLocale("en_US.UTF-8");
  const std::regex literal(R"re(L?"((?:[^"\\]|\\.)*)")re");
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(EMBERWATCH_PROGRAM_SOURCES)) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") {
      continue;
    }
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (IsComment(line)) {
        continue;
      }
      for (auto match = std::sregex_iterator(line.begin(), line.end(), literal); match != std::sregex_iterator();
           ++match) {
        const std::string text = (*match)[1].str();
        if (HasChinese(os::Utf8ToWide(text))) {
          EXPECT_NE(os::Translate(text), text) << entry.path().filename().string() << ": " << text;
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 10);
  std::setlocale(LC_ALL, "C");
}

INSTANTIATE_TEST_SUITE_P(Locales, LanguageTest,
                         ::testing::Values(Language{"en_US.UTF-8", true}, Language{"zh_CN.UTF-8", false},
                                           Language{"C", false}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                           std::string name = info.param.locale;
                           name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }),
                                      name.end());
                           return name;
                         });

}  // namespace
}  // namespace ui
