// The media types' names in the printer application: what each prints, or
// the administrator's name for it from the names file.
#include "media_type_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/host_error.h"
#include "print/media_type_label.h"
#include "support/scratch_dir.h"

namespace inkband::app {
namespace {

// Checks the strings-file text that MediaTypeStrings builds, with and without an administrator's
// names file. The fixture writes that file into a scratch directory; the tests then search the
// returned text for whole lines made by Entry, or catch the HostError that a bad file raises. The
// file must be called "names", because the expected messages begin with that name.
class MediaTypeNames : public testing::ScratchDirTest {
 protected:
  MediaTypeNames() : ScratchDirTest("media-names") {}
  std::string NamesFile(const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the path is returned.
    std::ofstream(At("names")) << text;
    return At("names").string();
  }
};

// The strings-file line of one media type.
std::string Entry(const std::string& keyword, const std::string& value) {
  return "\"media-type." + keyword + "\" = \"" + value + "\";\n";
}

TEST_F(MediaTypeNames, EachMediaTypeIsNamedByWhatItPrintsUnlessTheAdministratorNamedIt) {
  const std::string plain = MediaTypeStrings(nullptr);
  EXPECT_NE(plain.find(Entry("stationery", host::MediaTypeLabel(0))), std::string::npos) << plain;
  EXPECT_NE(plain.find(Entry("media-28", host::MediaTypeLabel(28))), std::string::npos) << plain;

  // The text mixes a comment, an empty line, leading and trailing blanks, and both a tab and a
  // space as separator; none of these may reach the names.
  const std::string named = MediaTypeStrings(
      NamesFile("# photo papers\n\n  media-28\tGlossy \"best\" photo  \nmedia-29 Matte\n").c_str());
  // Quotes inside a name come out with a backslash before them, since the value itself stands in
  // quotes.
  EXPECT_NE(named.find(Entry("media-28", "Glossy \\\"best\\\" photo")), std::string::npos) << named;
  EXPECT_NE(named.find(Entry("media-29", "Matte")), std::string::npos) << named;
  // The others keep their labels.
  EXPECT_NE(named.find(Entry("media-16", host::MediaTypeLabel(16))), std::string::npos) << named;
}

TEST_F(MediaTypeNames, ANamesFileThatCannotBeUsedIsRefusedWithItsLine) {
  struct Case {
    const char* text;  // nullptr: no such file
    const char* message;
  };
  for (const Case& c : {Case{nullptr, "names: cannot be read"},
                        Case{"media-28 Glossy\nmedia-99 Unknown\n", "names:2: 'media-99' is not"},
                        Case{"Glossy photo\n", "names:1: 'Glossy' is not"},
                        Case{"media-28   \n", "names:1: no name for media-28"}}) {
    SCOPED_TRACE(c.message);
    const std::string file = c.text != nullptr ? NamesFile(c.text) : At("names").string();
    // Removing an absent file is no error, so this case holds wherever it stands in the list.
    if (c.text == nullptr) std::filesystem::remove(file);
    try {
      MediaTypeStrings(file.c_str());
      ADD_FAILURE() << "accepted";
    } catch (const host::HostError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace inkband::app
