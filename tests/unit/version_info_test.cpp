/*
 * Tests the version-resource reader by building resource byte trees in memory and passing them to
 * VersionString and FileVersionLabelText. Write serialises Node trees in the compiler layout, and
 * the helpers build string tables, a translation list and a root with a fixed-info value. The
 * tests read keys from the table that the first translation pair names. They check that missing
 * pieces, truncation, broken lengths and corrupted words give empty text without reading outside
 * the bytes.
 */
#include "inventory/version_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Builds VS_VERSIONINFO trees the way resource compilers lay them out: header, key, padding to
// 32 bits, value, padding, children each on a 32-bit boundary; wLength excludes the padding
// after the last child.
struct Node {
    std::u16string key;
    std::uint16_t type = 0; // 1: text
    // Counts UTF-16 characters including the NUL for text values, and bytes for binary ones, as
    // Text and VarFileInfo fill it; Write copies it unchecked against value.
    std::uint16_t valueLength = 0;
    std::vector<std::uint8_t> value;
    std::vector<Node> children;
};

// Little-endian, low byte first: 0x1234 is written as 34 then 12.
void PutWord(std::vector<std::uint8_t>& out, std::uint16_t word) {
    out.push_back(static_cast<std::uint8_t>(word & 0xFF));
    out.push_back(static_cast<std::uint8_t>(word >> 8));
}

// Pads with zeros to the next multiple of four counted from the buffer's start; Bytes starts the
// buffer at the root, so this is alignment within the resource.
void PadTo4(std::vector<std::uint8_t>& out) {
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
}

// wLength is written as zero and patched once the children are written, because only then is the
// size known. For the root, the 6 header bytes plus the key and its NUL (32 bytes) make 38,
// padding makes 40, and the 52-byte value ends at 92, where the first child starts.
void Write(const Node& node, std::vector<std::uint8_t>& out) {
    const std::size_t start = out.size();
    PutWord(out, 0); // wLength, set below
    PutWord(out, node.valueLength);
    PutWord(out, node.type);
    for (const char16_t c : node.key) {
        PutWord(out, c);
    }
    PutWord(out, 0);
    PadTo4(out);
    out.insert(out.end(), node.value.begin(), node.value.end());
    // Padding goes before each child and never after the last, which is why a parent's wLength
    // leaves out trailing padding.
    for (const Node& child : node.children) {
        PadTo4(out);
        Write(child, out);
    }
    const std::size_t length = out.size() - start;
    out[start] = static_cast<std::uint8_t>(length & 0xFF);
    out[start + 1] = static_cast<std::uint8_t>(length >> 8);
}

std::vector<std::uint8_t> Bytes(const Node& root) {
    std::vector<std::uint8_t> out;
    Write(root, out);
    return out;
}

Node Text(std::u16string key, std::u16string text) {
    Node node{std::move(key), 1, static_cast<std::uint16_t>(text.size() + 1), {}, {}};
    for (const char16_t c : text + u'\0') {
        PutWord(node.value, c);
    }
    return node;
}

// The reader matches the table name against the first translation pair written as eight hex
// digits, language first and code page second, so {0x0804, 0x03A8} names 080403A8.
Node Table(std::u16string name, std::vector<Node> strings) {
    return Node{std::move(name), 1, 0, {}, std::move(strings)};
}

Node StringFileInfo(std::vector<Node> tables) {
    return Node{u"StringFileInfo", 1, 0, {}, std::move(tables)};
}

struct Translation {
    std::uint16_t language, codePage;
};

Node VarFileInfo(std::vector<Translation> pairs) {
    // Each pair takes four bytes, the language word and then the code-page word, so here
    // valueLength is in bytes: two pairs give 8.
    Node translation{u"Translation", 0, static_cast<std::uint16_t>(pairs.size() * 4), {}, {}};
    for (const Translation& pair : pairs) {
        PutWord(translation.value, pair.language);
        PutWord(translation.value, pair.codePage);
    }
    return Node{u"VarFileInfo", 1, 0, {}, {translation}};
}

Node VersionInfo(std::vector<Node> children) {
    // VS_FIXEDFILEINFO: signature, struct version, then zeros; the label never reads it.
    Node root{u"VS_VERSION_INFO", 0, 52, std::vector<std::uint8_t>(52, 0), std::move(children)};
    root.value[0] = 0xBD;
    root.value[1] = 0x04;
    root.value[2] = 0xEF;
    root.value[3] = 0xFE;
    return root;
}

// The shape of the program's own resource.
Node ProgramVersionInfo() {
    return VersionInfo({
        StringFileInfo({Table(u"080403A8",
                              {
                                  Text(u"CompanyName", u"Tarnwick小工具"),
                                  Text(u"FileDescription", u"Tarnwick窗口管理器"),
                                  Text(u"FileVersion", u"1.0.0.8"),
                                  Text(u"ProductName", u"Tarnwick窗口管理器"),
                                  Text(u"ProductVersion", u"1.0.0.0"),
                              })}),
        VarFileInfo({{0x0804, 0x03A8}}),
    });
}

} // namespace

TEST(VersionString, ReadsTheStringsOfTheTranslatedTable) {
    // Key lookup ignores case, an absent key gives empty text, and the label shows the FileVersion
    // string.
    const std::vector<std::uint8_t> blob = Bytes(ProgramVersionInfo());
    EXPECT_EQ(VersionString(blob, u"FileVersion"), u"1.0.0.8");
    EXPECT_EQ(VersionString(blob, u"ProductVersion"), u"1.0.0.0");
    EXPECT_EQ(VersionString(blob, u"CompanyName"), u"Tarnwick小工具");
    EXPECT_EQ(VersionString(blob, u"fileversion"), u"1.0.0.8");
    EXPECT_EQ(VersionString(blob, u"Comments"), u"");
    EXPECT_EQ(FileVersionLabelText(blob), u"1.0.0.8");
}

TEST(VersionString, TheFirstTranslationPairNamesTheTable) {
    // Tables in the opposite order to the pairs, so that only the pair decides.
    const std::vector<std::uint8_t> blob = Bytes(VersionInfo({
        StringFileInfo({
            Table(u"080403A8", {Text(u"FileVersion", u"2.0 zh")}),
            Table(u"040904B0", {Text(u"FileVersion", u"2.0 en")}),
        }),
        VarFileInfo({{0x0409, 0x04B0}, {0x0804, 0x03A8}}),
    }));
    // The table named by the first pair is used even though it comes second in StringFileInfo.
    EXPECT_EQ(FileVersionLabelText(blob), u"2.0 en");
}

TEST(VersionString, TableNamesMatchInEitherCase) {
    // VarFileInfo comes first here and the name's hex digits are lowercase, so neither the order
    // of the children nor the case of the digits matters.
    const std::vector<std::uint8_t> blob = Bytes(VersionInfo({
        VarFileInfo({{0x0804, 0x03A8}}),
        StringFileInfo({Table(u"080403a8", {Text(u"FileVersion", u"3")})}),
    }));
    EXPECT_EQ(FileVersionLabelText(blob), u"3");
}

TEST(VersionString, ShowsTheStoredTextUnchanged) {
    // Spaces, commas, non-ASCII text and empty text all come back as stored, so the label neither
    // parses nor trims the version.
    for (const std::u16string stored :
         {u"1.0 beta build 7", u" 1.0.0.8 ", u"版本 2", u"", u"1,0,0,8"}) {
        const std::vector<std::uint8_t> blob = Bytes(VersionInfo({
            StringFileInfo({Table(u"080403A8", {Text(u"FileVersion", stored)})}),
            VarFileInfo({{0x0804, 0x03A8}}),
        }));
        EXPECT_EQ(FileVersionLabelText(blob), stored);
    }
}

TEST(VersionString, MissingPiecesGiveAnEmptyText) {
    const Node fileVersion = Text(u"FileVersion", u"1.0.0.8");
    // The pair's bytes are there, but the value's length covers only its first half.
    Node translationTooShort = VarFileInfo({{0x0804, 0x03A8}});
    translationTooShort.children[0].valueLength = 2;
    struct Case {
        const char* what;
        Node root;
    };
    // The case where the first pair has no table shows there is no fallback: the later pair's
    // table is not used.
    const Case cases[] = {
        {"no VarFileInfo", VersionInfo({StringFileInfo({Table(u"080403A8", {fileVersion})})})},
        {"VarFileInfo without Translation",
         VersionInfo({StringFileInfo({Table(u"080403A8", {fileVersion})}),
                      Node{u"VarFileInfo", 1, 0, {}, {}}})},
        {"no translation pair",
         VersionInfo({StringFileInfo({Table(u"080403A8", {fileVersion})}), VarFileInfo({})})},
        {"half a pair",
         VersionInfo({StringFileInfo({Table(u"080403A8", {fileVersion})}), translationTooShort})},
        {"no StringFileInfo", VersionInfo({VarFileInfo({{0x0804, 0x03A8}})})},
        {"no table for the pair", VersionInfo({StringFileInfo({Table(u"040904B0", {fileVersion})}),
                                               VarFileInfo({{0x0804, 0x03A8}})})},
        {"first pair has no table, the second has",
         VersionInfo({StringFileInfo({Table(u"080403A8", {fileVersion})}),
                      VarFileInfo({{0x0409, 0x04B0}, {0x0804, 0x03A8}})})},
        {"no FileVersion key",
         VersionInfo({StringFileInfo({Table(u"080403A8", {Text(u"ProductVersion", u"1.0.0.0")})}),
                      VarFileInfo({{0x0804, 0x03A8}})})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FileVersionLabelText(Bytes(c.root)), u"") << c.what;
    }
}

TEST(FileVersionLabelText, NoResourceIsNotAnEmptyResource) {
    // No resource at all gives the placeholder text, while an empty buffer gives empty text like
    // any other unreadable resource.
    EXPECT_EQ(FileVersionLabelText(std::nullopt), u"Value Not Available");
    EXPECT_EQ(FileVersionLabelText(std::vector<std::uint8_t>{}), u"");
}

TEST(VersionString, ReadsPastSlackAfterTheTree) {
    // GetFileVersionInfoW hands back a buffer larger than the tree, odd sizes included.
    std::vector<std::uint8_t> blob = Bytes(ProgramVersionInfo());
    // Bytes past the root's wLength are ignored. Zero to four extra bytes, odd totals included,
    // leave the label unchanged.
    for (int extra = 0; extra < 5; ++extra) {
        EXPECT_EQ(FileVersionLabelText(blob), u"1.0.0.8") << blob.size();
        blob.push_back(0xCC);
    }
}

TEST(VersionString, TextLengthsArePartOfTheFormat) {
    struct Case {
        const char* what;
        std::uint16_t valueLength;
        bool terminated;
        std::u16string expected;
    };
    // Length 3 cuts the text after three characters. Length 500 runs past the block, so the
    // block's end bounds the read. Length 0 gives empty text. Length 7 with the NUL dropped still
    // reads all seven characters.
    const Case cases[] = {
        {"length counts the NUL", 8, true, u"1.0.0.8"},
        {"length without the NUL", 7, false, u"1.0.0.8"},
        {"length shorter than the text", 3, true, u"1.0"},
        {"length past the block: the block ends it", 500, false, u"1.0.0.8"},
        {"zero length", 0, true, u""},
    };
    for (const Case& c : cases) {
        Node fileVersion = Text(u"FileVersion", u"1.0.0.8");
        fileVersion.valueLength = c.valueLength;
        if (!c.terminated) {
            fileVersion.value.resize(fileVersion.value.size() - 2);
        }
        const std::vector<std::uint8_t> blob = Bytes(VersionInfo({
            StringFileInfo({Table(u"080403A8", {fileVersion})}),
            VarFileInfo({{0x0804, 0x03A8}}),
        }));
        EXPECT_EQ(FileVersionLabelText(blob), c.expected) << c.what;
    }
}

TEST(VersionString, EveryTruncationIsRejected) {
    const std::vector<std::uint8_t> blob = Bytes(ProgramVersionInfo());
    // Every prefix shorter than the whole blob, the empty one included, must give empty text
    // rather than part of the tree.
    for (std::size_t size = 0; size < blob.size(); ++size) {
        const std::vector<std::uint8_t> truncated(blob.begin(), blob.begin() + size);
        EXPECT_EQ(FileVersionLabelText(truncated), u"") << size;
    }
}

TEST(VersionString, BrokenLengthsEndTheWalk) {
    // A block ahead of VarFileInfo whose length is broken ends the walk over its siblings:
    // zero must not loop, and a length past its parent must not be followed.
    Node root = ProgramVersionInfo();
    root.children.insert(root.children.begin(), Text(u"Note", u"x"));
    const std::vector<std::uint8_t> blob = Bytes(root);
    // The inserted Note block starts right after the root's value, at 92, and its wLength is the
    // word overwritten below.
    const std::size_t firstChild = 6 + 2 * 16 + 2 + 52; // header, key + NUL, padding, value
    ASSERT_EQ(FileVersionLabelText(blob), u"1.0.0.8");
    // Length 0 must not loop, 1 and 5 are shorter than the 6-byte header, and 0xFFFF runs past the
    // root. In each case StringFileInfo and VarFileInfo after Note go unread, so the label is
    // empty.
    for (const std::uint16_t length : {0, 1, 5, 0xFFFF}) {
        std::vector<std::uint8_t> broken = blob;
        broken[firstChild] = static_cast<std::uint8_t>(length & 0xFF);
        broken[firstChild + 1] = static_cast<std::uint8_t>(length >> 8);
        EXPECT_EQ(FileVersionLabelText(broken), u"") << length;
    }

    // A key that runs to the end of the bytes, without its NUL.
    const std::vector<std::uint8_t> unterminated = {8, 0, 0, 0, 0, 0, 'V', 0};
    // wLength 8 covers the 6-byte header and the key's single character, which has no NUL before
    // the bytes end.
    EXPECT_EQ(FileVersionLabelText(unterminated), u"");
}

TEST(VersionString, CorruptWordsNeverReadOutside) {
    // Each 16-bit word of a good resource set in turn to values that break lengths and
    // alignment. The parser must stay inside the bytes (the sanitizer build checks that), and
    // what it returns is UTF-16 text that is in them.
    const std::vector<std::uint8_t> blob = Bytes(ProgramVersionInfo());
    const std::uint16_t values[] = {0x0000, 0x0001, 0x0005, 0x0006, 0x0007, 0x00FF, 0x7FFF, 0xFFFF};
    // Every aligned word of the blob gets each value in turn, so every length, type, key and value
    // word is hit.
    for (std::size_t offset = 0; offset + 1 < blob.size(); offset += 2) {
        for (const std::uint16_t value : values) {
            std::vector<std::uint8_t> corrupt = blob;
            corrupt[offset] = static_cast<std::uint8_t>(value & 0xFF);
            corrupt[offset + 1] = static_cast<std::uint8_t>(value >> 8);
            std::u16string words;
            // The result must occur as a run of these aligned little-endian words, so no text is
            // made up or taken from outside the bytes; empty text always passes.
            for (std::size_t i = 0; i + 1 < corrupt.size(); i += 2) {
                words.push_back(static_cast<char16_t>(corrupt[i] | (corrupt[i + 1] << 8)));
            }
            const std::u16string text = FileVersionLabelText(corrupt);
            EXPECT_NE(words.find(text), std::u16string::npos) << offset << " " << value;
        }
    }
}
