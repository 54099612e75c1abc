#include "inventory/version_info.h"

#include <algorithm>
#include <cstddef>

namespace {

// Every block of the tree starts with wLength, wValueLength and wType (WORDs), then its
// NUL-terminated UTF-16 key; its value and its children each start on a 32-bit boundary.
constexpr std::size_t kHeaderSize = 6;
constexpr std::uint16_t kTextValue = 1;

std::size_t AlignUp4(std::size_t offset) {
    return (offset + 3) & ~std::size_t{3};
}

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

// One block, located by offsets into the resource.
struct Block {
    std::size_t end = 0; // one past its last byte, never past its parent's end
    std::u16string key;
    std::uint16_t valueLength = 0; // in bytes for binary values, in characters for text
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
    std::size_t childrenBegin = 0;
};

class VersionTree {
  public:
    explicit VersionTree(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::optional<Block> Root() const { return BlockAt(0, bytes_.size()); }

    // The first child of `parent` with this key. Children are walked only as far as they are
    // well formed: a length that is too small or runs past the parent ends the walk.
    std::optional<Block> Child(const Block& parent, std::u16string_view key) const {
        std::size_t offset = parent.childrenBegin;
        while (offset < parent.end) {
            std::optional<Block> child = BlockAt(offset, parent.end);
            if (!child) {
                return std::nullopt;
            }
            if (SameKey(child->key, key)) {
                return child;
            }
            offset = AlignUp4(child->end);
        }
        return std::nullopt;
    }

    std::uint16_t Word(std::size_t offset) const {
        return static_cast<std::uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    }

    // A text value: at most valueLength characters within the block, cut at the first NUL.
    std::u16string Text(const Block& block) const {
        std::u16string text;
        for (std::size_t offset = block.valueBegin;
             text.size() < block.valueLength && offset + 2 <= block.end; offset += 2) {
            const char16_t c = Word(offset);
            if (c == u'\0') {
                break;
            }
            text.push_back(c);
        }
        return text;
    }

  private:
    std::optional<Block> BlockAt(std::size_t offset, std::size_t limit) const {
        if (limit > bytes_.size() || offset > limit || limit - offset < kHeaderSize) {
            return std::nullopt;
        }
        const std::size_t length = Word(offset);
        if (length < kHeaderSize || length > limit - offset) {
            return std::nullopt;
        }
        Block block;
        block.end = offset + length;
        block.valueLength = Word(offset + 2);
        const std::uint16_t type = Word(offset + 4);

        std::size_t cursor = offset + kHeaderSize;
        for (;; cursor += 2) {
            if (cursor + 2 > block.end) {
                return std::nullopt; // the key has no terminating NUL
            }
            const char16_t c = Word(cursor);
            if (c == u'\0') {
                break;
            }
            block.key.push_back(c);
        }
        const std::size_t valueBytes =
            type == kTextValue ? std::size_t{block.valueLength} * 2 : block.valueLength;
        block.valueBegin = std::min(AlignUp4(cursor + 2), block.end);
        block.valueEnd = std::min(block.valueBegin + valueBytes, block.end);
        block.childrenBegin = std::min(AlignUp4(block.valueBegin + valueBytes), block.end);
        return block;
    }

    const std::vector<std::uint8_t>& bytes_;
};

// The name of a string table: language and code page as eight hex digits.
std::u16string StringTableName(std::uint16_t language, std::uint16_t codePage) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string name;
    for (const std::uint16_t word : {language, codePage}) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            name.push_back(kDigits[(word >> shift) & 0xF]);
        }
    }
    return name;
}

} // namespace

std::u16string VersionString(const std::vector<std::uint8_t>& resource, std::u16string_view key) {
    const VersionTree tree(resource);
    const std::optional<Block> root = tree.Root();
    if (!root) {
        return {};
    }
    std::optional<Block> translation;
    if (const std::optional<Block> varFileInfo = tree.Child(*root, u"VarFileInfo")) {
        translation = tree.Child(*varFileInfo, u"Translation");
    }
    if (!translation || translation->valueEnd - translation->valueBegin < 4) {
        return {};
    }
    const std::u16string tableName =
        StringTableName(tree.Word(translation->valueBegin), tree.Word(translation->valueBegin + 2));

    const std::optional<Block> stringFileInfo = tree.Child(*root, u"StringFileInfo");
    if (!stringFileInfo) {
        return {};
    }
    const std::optional<Block> table = tree.Child(*stringFileInfo, tableName);
    if (!table) {
        return {};
    }
    const std::optional<Block> value = tree.Child(*table, key);
    return value ? tree.Text(*value) : std::u16string();
}

std::u16string FileVersionLabelText(const VersionResource& resource) {
    if (!resource) {
        return std::u16string(kValueNotAvailable);
    }
    return VersionString(*resource, u"FileVersion");
}
