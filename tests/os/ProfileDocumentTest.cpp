#include "ProfileDocument.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace os {
namespace {

class ProfileDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }
};

TEST_F(ProfileDocumentTest, UnchangedDocumentGivesBackItsBytes) {
  using namespace std::string_literals;
  for (const std::string& text : {
           ""s,
           "\xEF\xBB\xBF"s,
           "\xEF\xBB"s,
           "\n\n\r\n"s,
           "[a]\nk=v"s,
           "[a]\r\nk=v\r"s,
           "[a]\r\nk=v\r\r\n\n mixed = endings \r\n"s,
           "[a\0b]\nk\0=\0v\n"s,
           "[\xFF\xFE]\n\xC3=\x80\n"s,
       }) {
    SCOPED_TRACE(text);
    EXPECT_EQ(ProfileDocument(text).Text(), text);
  }
}

TEST_F(ProfileDocumentTest, CompletesLastLineBeforeAddingOne) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"[a]\nx=1", "[a]\nx=1\ny=2\n"},
      {"[a]\r\nx=1", "[a]\r\nx=1\r\ny=2\r\n"},
      {"[a]\r\nx=1\r", "[a]\r\nx=1\r\ny=2\r\n"},
      {"[a]\nx=1\r", "[a]\nx=1\r\ny=2\n"},
      {"[a]", "[a]\ny=2\n"},
      {"\xEF\xBB\xBF", "\xEF\xBB\xBF[a]\ny=2\n"},
      {"\xEF\xBB\xBF;note", "\xEF\xBB\xBF;note\n\n[a]\ny=2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    ProfileDocument document(c.before);
    ASSERT_TRUE(document.Set(L"a", L"y", L"2"));
    EXPECT_EQ(document.Text(), c.after);
    EXPECT_EQ(ProfileDocument(document.Text()).Find(L"a", L"x"), document.Find(L"a", L"x"));
  }
}

TEST_F(ProfileDocumentTest, AddsKeyAfterSectionsLastNonBlankLine) {
  ProfileDocument document("[a]\n\n;about a\n \t\n\n[b]\n");
  ASSERT_TRUE(document.Set(L"a", L"k", L"v"));
  ASSERT_TRUE(document.Set(L"b", L"k", L"w"));
  EXPECT_EQ(document.Text(), "[a]\n\n;about a\nk=v\n \t\n\n[b]\nk=w\n");
}

TEST_F(ProfileDocumentTest, RewritesKeyAsSpelledInFile) {
  ProfileDocument document("[a]\n\t Bare Key \n  Other = 'q' \n");
  ASSERT_TRUE(document.Set(L" a ", L"bare key", L"1"));
  ASSERT_TRUE(document.Set(L"A", L"OTHER", L"\"2\""));
  EXPECT_EQ(document.Text(), "[a]\nBare Key=1\nOther=\"2\"\n");
  EXPECT_EQ(document.Find(L"a", L"other"), L"2");
}

TEST_F(ProfileDocumentTest, ReadsSectionHeaderEdges) {
  ProfileDocument document("[open\nk=1\n[a]b]c\nk=2\n[]\nk=3\n[[x]\nk=4\n");
  EXPECT_EQ(document.Find(L"open", L"k"), L"1");
  EXPECT_EQ(document.Find(L"a]b", L"k"), L"2");
  EXPECT_EQ(document.Find(L"", L"k"), L"3");
  EXPECT_EQ(document.Find(L"[x", L"k"), L"4");
  EXPECT_EQ(document.Find(L"a", L"k"), std::nullopt);
}

TEST_F(ProfileDocumentTest, NewSectionNamesReadBack) {
  ProfileDocument document("");
  ASSERT_TRUE(document.Set(L"[x", L"k", L"1"));
  ASSERT_TRUE(document.Set(L"\u00C4rger", L"\u00DCber", L"\u00F6"));
  EXPECT_EQ(document.Find(L"[X", L"K"), L"1");
  EXPECT_EQ(document.Find(L"\u00E4RGER", L"\u00FCBER"), L"\u00F6");
}

}  // namespace
}  // namespace os
