/*
 * Checks how resource files built into the program reach the toolkit: that their bytes survive
 * embedding, and that an XML index then makes them findable by type and name. The tests feed a
 * list of embedded files to a provider's Init, which has to succeed before lookups can find
 * anything, and then ask for bytes, presence and reported problems. Some use the real embedded
 * folder, compared with the same folder on disk, while others build small file lists in memory to
 * reach the error paths. The last test covers reference parsing alone, without a provider.
 */
#include "ResourceProvider.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "Image.h"
#include "ReadFile.h"

namespace toolkit {

// Built from tests/toolkit/resources by emberwatch_embed_resources.
EmbeddedFiles TestResources();

namespace {

const std::filesystem::path kResourceFolder = EMBERWATCH_TEST_RESOURCES_DIR;

using testing_support::ReadFile;

// Every file under the folder on disk, by its '/'-separated relative path.
std::map<std::string, std::string> FilesOnDisk(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      // The generic form uses forward slashes on Windows too, so the keys can equal the embedded
      // paths; native separators would make the map comparison fail there.
      files[entry.path().lexically_relative(folder).generic_string()] = ReadFile(entry.path());
    }
  }
  return files;
}

// SVG art arrives rendered, as a PNG of its own size; every other file byte for byte.
TEST(ResourceProviderTest, EmbeddingKeepsEveryFileOfTheFolderAndRendersSvgArt) {
  std::map<std::string, std::string> embedded;
  for (const EmbeddedFile& file : TestResources()) {
    // The string is built from the whole view, so zero bytes inside a file are kept and the later
    // comparison covers its full length.
    embedded[std::string(file.path)] = std::string(file.bytes);
  }
  std::map<std::string, std::string> onDisk = FilesOnDisk(kResourceFolder);
  ASSERT_EQ(embedded.count("image/btn_logo.svg"), 1u);
  // Art arrives as an icon file of its renderings at 1x, 2x and 3x, its own size the smallest.
  const std::string& logoBytes = embedded.at("image/btn_logo.svg");
  // An icon header is three little-endian 16-bit values, here 0, 1 and 3, the last being the
  // picture count. The explicit length 6 is needed because the literal starts with a zero byte and
  // would otherwise become an empty view.
  EXPECT_EQ(logoBytes.substr(0, 6), std::string_view("\0\0\1\0\3\0", 6));
  EXPECT_EQ(Image::NaturalSize(logoBytes), (os::SIZE{16, 16}));
  for (const int side : {16, 32, 48}) {
    SCOPED_TRACE(side);
    const auto logo = Image::Decode(logoBytes, {side, side});
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ((os::SIZE{logo->Width(), logo->Height()}), (os::SIZE{side, side}));
    // Pixels lie row by row, so the centre is row side/2, column side/2: for side 16 that is 8 *
    // 16 + 8 = 136.
    EXPECT_EQ(logo->ToArgb()[(side / 2) * side + side / 2], 0xFFC0392Bu) << "the circle's colour at its centre";
  }
  // Rendered art must differ from its source on disk. Both entries are then erased so that the
  // whole-map comparison below covers just the files that are embedded unchanged. A path absent
  // from both maps fails here, since two empty strings are equal.
  for (const std::string svg : {"image/btn_logo.svg", "image/ring.svg"}) {
    EXPECT_NE(embedded[svg], onDisk[svg]) << svg;
    embedded.erase(svg);
    onDisk.erase(svg);
  }
  ASSERT_EQ(embedded, onDisk);

  const std::string& png = embedded.at("image/logo.png");
  EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n"));
  // A PNG holds zero bytes, so finding one shows the content was not cut short as a C string would
  // be.
  EXPECT_NE(png.find('\0'), std::string::npos);
  // An empty file still has an entry; at() would throw if embedding had dropped it.
  EXPECT_TRUE(embedded.at("values/empty.txt").empty());
}

// An SVG icon arrives as an icon file of renderings at the sizes the build
// names (16 and 24 here), the largest standing for its own size.
TEST(ResourceProviderTest, SvgIconsArriveRenderedAtTheBuildsIconSizes) {
  ResourceProvider provider;
  ASSERT_TRUE(provider.Init(TestResources()));
  const std::optional<std::string_view> ring = provider.Find("icon", "ICON_RING");
  ASSERT_TRUE(ring.has_value());
  EXPECT_EQ(ring->substr(0, 6), std::string_view("\0\0\1\0\2\0", 6)) << "an icon file of two pictures";
  const struct {
    os::SIZE requested;
    int side;
  } cases[] = {{{16, 16}, 16}, {{24, 24}, 24}, {{0, 0}, 24}, {{20, 20}, 20}};
  for (const auto& test : cases) {
    SCOPED_TRACE(test.side);
    const auto image = Image::Decode(*ring, test.requested);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ((os::SIZE{image->Width(), image->Height()}), (os::SIZE{test.side, test.side}));
    const std::vector<std::uint32_t> pixels = image->ToArgb();
    EXPECT_EQ(pixels.front(), 0xFF2E86C1u) << "the square's corner";
    EXPECT_EQ(pixels[static_cast<std::size_t>(test.side / 2 * test.side + test.side / 2)], 0xFFF1C40Fu) << "the disc";
  }
}

TEST(ResourceProviderTest, FindsIndexedResourcesWithoutCase) {
  ResourceProvider provider;
  ASSERT_TRUE(provider.Init(TestResources()));
  EXPECT_TRUE(provider.Problems().empty());

  const std::string mainLayout = ReadFile(kResourceFolder / "layout/main.xml");
  const std::string logo = ReadFile(kResourceFolder / "image/logo.png");
  // A null bytes pointer marks a lookup that must find nothing. The same name under another type
  // is a miss: ICON_LOGO is found as an icon but not as an image.
  const struct {
    std::string_view type;
    std::string_view name;
    const std::string* bytes;
  } byTypeAndName[] = {
      {"layout", "XML_MAINWND", &mainLayout}, {"LAYOUT", "xml_mainwnd", &mainLayout},
      {"Icon", "icon_logo", &logo},           {"image", "ICON_LOGO", nullptr},
      {"layout", "XML_MAIN", nullptr},        {"", "XML_MAINWND", nullptr},
  };
  for (const auto& lookup : byTypeAndName) {
    SCOPED_TRACE(std::string(lookup.type) + "/" + std::string(lookup.name));
    EXPECT_EQ(provider.Has(lookup.type, lookup.name), lookup.bytes != nullptr);
    EXPECT_EQ(provider.Find(lookup.type, lookup.name),
              lookup.bytes ? std::optional<std::string_view>(*lookup.bytes) : std::nullopt);
  }

  // A trailing size does not affect which bytes are found, so icon:ICON_LOGO:16 and ICON:icon_logo
  // give the same file. A reference without a type finds nothing here, even though ParseReference
  // accepts one.
  const struct {
    std::string_view reference;
    const std::string* bytes;
  } byReference[] = {
      {"LAYOUT:XML_MAINWND", &mainLayout}, {"layout:xml_mainwnd", &mainLayout},
      {"icon:ICON_LOGO:16", &logo},        {"ICON:icon_logo", &logo},
      {"XML_MAINWND", nullptr},            {"ICON_LOGO:16", nullptr},
      {"layout:", nullptr},                {"image:ICON_LOGO", nullptr},
  };
  for (const auto& lookup : byReference) {
    SCOPED_TRACE(lookup.reference);
    EXPECT_EQ(provider.Find(lookup.reference),
              lookup.bytes ? std::optional<std::string_view>(*lookup.bytes) : std::nullopt);
  }

  // A found but empty resource is an empty view, distinct from the nullopt of a miss.
  const std::optional<std::string_view> empty = provider.Find("values:empty");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

TEST(ResourceProviderTest, UnusableIndexLeavesNothingToFind) {
  const EmbeddedFile layout{"layout/main.xml", "<window/>"};
  const struct {
    std::string_view name;
    std::optional<std::string_view> index;
  } cases[] = {
      {"no index", std::nullopt},
      {"not XML", "<resources><layout name=\"main\" file=\"layout/main.xml\">"},
      {"empty", ""},
      {"other root", "<skins><layout name=\"main\" file=\"layout/main.xml\"/></skins>"},
  };
  for (const auto& unusable : cases) {
    SCOPED_TRACE(unusable.name);
    ResourceProvider provider;
    // The provider is first loaded with a good index, so the checks after the second Init show
    // that a failed one also drops what was findable before.
    const EmbeddedFile good[] = {{"index.xml", "<resources><layout name=\"main\" file=\"layout/main.xml\"/></resources>"},
                                 layout};
    ASSERT_TRUE(provider.Init(good));
    ASSERT_TRUE(provider.Has("layout", "main"));

    std::vector<EmbeddedFile> files = {layout};
    // No index file at all and an index file without content are separate cases; both must fail
    // with a single problem.
    if (unusable.index) {
      files.push_back({"index.xml", *unusable.index});
    }
    EXPECT_FALSE(provider.Init(files));
    EXPECT_FALSE(provider.Has("layout", "main"));
    EXPECT_EQ(provider.Problems().size(), 1u);
  }
}

TEST(ResourceProviderTest, BadEntriesAreLeftOutAndReported) {
  // Four entries are bad, yet Init still succeeds. LAYOUT main repeats layout MAIN because case is
  // ignored, and the first one wins. The image logo entry without a file does not claim its name,
  // so the later complete entry is still accepted.
  const EmbeddedFile files[] = {
      {"index.xml",
       "<resources>\n"
       "  <layout name=\"MAIN\" file=\"layout/main.xml\"/>\n"
       "  <LAYOUT name=\"main\" file=\"layout/other.xml\"/>\n"
       "  <image name=\"gone\" file=\"image/gone.png\"/>\n"
       "  <image file=\"image/logo.png\"/>\n"
       "  <image name=\"logo\"/>\n"
       "  text is ignored\n"
       "  <image name=\"logo\" file=\"image/logo.png\"/>\n"
       "</resources>\n"},
      {"layout/main.xml", "main"},
      {"layout/other.xml", "other"},
      {"image/logo.png", std::string_view("\x89PNG\0", 5)},
  };
  ResourceProvider provider;
  ASSERT_TRUE(provider.Init(files));

  EXPECT_EQ(provider.Find("layout", "main"), "main");
  // The length 5 counts the trailing zero byte, which a plain literal comparison would lose.
  EXPECT_EQ(provider.Find("image", "logo"), std::string_view("\x89PNG\0", 5));
  EXPECT_FALSE(provider.Has("image", "gone"));

  const std::vector<std::string> problems = provider.Problems();
  // Problems come in index order: the duplicate, the missing file, the entry without a name, then
  // the one without a file. A missing attribute is quoted as empty, and the stray text is not
  // reported.
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_NE(problems[0].find("layout/other.xml"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("image/gone.png"), std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find("name=\"\" file=\"image/logo.png\""), std::string::npos) << problems[2];
  EXPECT_NE(problems[3].find("name=\"logo\" file=\"\""), std::string::npos) << problems[3];
}

// With a single colon, the last part decides the reading: 16 is a number, so ICON_LOGO:16 is name
// and size, while 16x is not, so layout:16x is type and name. Size 0 means none was given. Signs,
// empty parts and a number beyond 32 bits reject the whole reference.
TEST(ResourceProviderTest, ParseReferenceReadsTypeNameAndSize) {
  const struct {
    std::string_view text;
    std::optional<ResourceReference> expected;
  } cases[] = {
      {"LAYOUT:XML_MAINWND", ResourceReference{"LAYOUT", "XML_MAINWND", 0}},
      {"ICON_LOGO:16", ResourceReference{"", "ICON_LOGO", 16}},
      {"icon:ICON_LOGO:16", ResourceReference{"icon", "ICON_LOGO", 16}},
      {"ICON_LOGO", ResourceReference{"", "ICON_LOGO", 0}},
      {"img:loading_48x48x50", ResourceReference{"img", "loading_48x48x50", 0}},
      {"layout:16x", ResourceReference{"layout", "16x", 0}},
      {"", std::nullopt},
      {":XML_MAINWND", std::nullopt},
      {"LAYOUT:", std::nullopt},
      {":16", std::nullopt},
      {"icon::16", std::nullopt},
      {"icon:ICON_LOGO:", std::nullopt},
      {"icon:ICON_LOGO:big", std::nullopt},
      {"icon:ICON_LOGO:-16", std::nullopt},
      {"icon:ICON_LOGO:+16", std::nullopt},
      {"ICON_LOGO:99999999999", std::nullopt},
      {"a:b:1:2", std::nullopt},
  };
  for (const auto& parse : cases) {
    SCOPED_TRACE(parse.text);
    const std::optional<ResourceReference> parsed = ParseReference(parse.text);
    // This has to stop the test on a mismatch, because the comparisons below dereference the
    // expected value after checking only the parsed one.
    ASSERT_EQ(parsed.has_value(), parse.expected.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->type, parse.expected->type);
      EXPECT_EQ(parsed->name, parse.expected->name);
      EXPECT_EQ(parsed->size, parse.expected->size);
    }
  }
}

}  // namespace
}  // namespace toolkit
