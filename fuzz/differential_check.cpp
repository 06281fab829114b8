/*
 * Runs one fuzzer input through the library's text operations, character-aligned search,
 * download-list cut and percent decoder, and compares each result with the plain reference. Split
 * uses ByteReader to cut the input into a needle, a haystack and three numbers, which then serve
 * as offsets and lengths, as a resume point for the search and as the sizes of the pieces fed to
 * the streaming scanners. Checker keeps the whole input so that the first disagreement can print
 * it before aborting, and Plain and Shown spell the library's ListCut the way the reference does.
 * ExactCopy hands the searches and the scanners buffers with nothing after their last byte.
 */
#include "fuzz/differential_check.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "extract/list_entry.h"
#include "extract/list_scanner.h"
#include "extract/percent_coding.h"
#include "fuzz/reference.h"
#include "text/text.h"

namespace veltrano::fuzz {
namespace {

// The numbers a, b and c are used as TextRight and TextMid arguments, as the resume point of the
// search and as the cycle of piece sizes.
constexpr std::size_t kNumberCount = 3;
// Selectors 0x00 to 0x0F index kExtremes directly, so the table's size must equal this constant.
constexpr std::uint8_t kFirstSmallSelector = 0x10;
constexpr std::uint8_t kRawNumberSelector = 0xFF;
// A selector from 0x10 to 0xFE gives the selector minus 0x80: 0x10 gives -112, 0x80 gives 0 and
// 0xFE gives 126.
constexpr Count kSmallNumberBias = 0x80;

// Values where a wrong width, sign or overflow check would show.
constexpr std::array<Count, kFirstSmallSelector> kExtremes = {
    std::numeric_limits<Count>::min(),
    std::numeric_limits<Count>::min() + 1,
    std::numeric_limits<Count>::max(),
    std::numeric_limits<Count>::max() - 1,
    std::numeric_limits<std::int32_t>::min(),
    Count{std::numeric_limits<std::int32_t>::min()} - 1,
    std::numeric_limits<std::int32_t>::max(),
    Count{std::numeric_limits<std::int32_t>::max()} + 1,
    Count{std::numeric_limits<std::uint32_t>::max()},
    -Count{std::numeric_limits<std::uint32_t>::max()},
    Count{1} << 32,
    255,
    256,
    257,
    -255,
    -256,
};

// Reads the input front to back and never fails. Past the end, Byte yields zero and Take yields
// fewer bytes, so every byte string is a valid input.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // At the end at_ stays put, so every later read also sees zero.
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

  Count Number() {
    const std::uint8_t selector = Byte();
    if (selector < kFirstSmallSelector) return kExtremes[selector];
    if (selector != kRawNumberSelector) return Count{selector} - kSmallNumberBias;
    std::uint64_t raw = 0;
    // The first byte read is the lowest, and missing bytes count as zero. For example, the bytes
    // 01 02 followed by the end of the input give 0x0201.
    for (int shift = 0; shift < 64; shift += 8) raw |= std::uint64_t{Byte()} << shift;
    return static_cast<Count>(raw);
  }

  std::string Take(std::size_t n) {
    // at_ never passes size_, so the subtraction cannot wrap. A needle length larger than what
    // remains takes only what remains.
    const std::size_t taken = std::min(n, size_ - at_);
    std::string bytes(reinterpret_cast<const char*>(data_ + at_), taken);
    at_ += taken;
    return bytes;
  }

  std::string Rest() { return Take(size_ - at_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct FuzzInput {
  std::array<Count, kNumberCount> numbers{};
  Bytes needle;
  Bytes haystack;
};

FuzzInput Split(const std::uint8_t* data, std::size_t size) {
  ByteReader reader(data, size);
  FuzzInput input;
  // The length byte comes before the three numbers, but the needle's bytes come after them.
  const std::size_t needle_length = reader.Byte();
  for (Count& number : input.numbers) number = reader.Number();
  input.needle = reader.Take(needle_length);
  input.haystack = reader.Rest();
  return input;
}

// Printable ASCII other than the backslash is kept as it is, and every other byte becomes \xHH. A
// literal backslash therefore always starts an escape, and the report stays on one line. hex has
// room for the four characters and the terminator.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return out;
}

// An absent value prints as (none), so it cannot be confused with the quoted empty string "".
std::string Shown(const std::optional<std::string>& value) {
  return value ? "\"" + Escaped(*value) + "\"" : "(none)";
}

std::string Shown(const reference::ListCut& cut) {
  std::string shown = "{" + cut.outcome + ", " + Shown(std::optional(cut.entry)) + ", [";
  for (const std::string& entry : cut.entries) shown += Shown(std::optional(entry)) + " ";
  return shown + "]" + (cut.truncated ? " truncated}" : "}");
}

// The library's cut spelled the way the reference spells it.
reference::ListCut Plain(const ListCut& cut) {
  reference::ListCut plain;
  switch (cut.outcome) {
    case ListOutcome::kEntry:
      plain.outcome = "entry";
      break;
    case ListOutcome::kNoList:
      plain.outcome = "no list";
      break;
    case ListOutcome::kNotClosed:
      plain.outcome = "not closed";
      break;
    case ListOutcome::kEmptyEntry:
      plain.outcome = "empty entry";
      break;
    case ListOutcome::kTooLong:
      plain.outcome = "too long";
      break;
  }
  plain.entry = cut.entry.bytes();
  for (const Text& entry : cut.entries) plain.entries.emplace_back(entry.bytes());
  plain.truncated = cut.entries_truncated;
  return plain;
}

// Compares results and aborts with the whole input on the first difference.
class Checker {
 public:
  // Holds a reference, so the FuzzInput must outlive the checker, as it does in
  // CheckAgainstReference.
  explicit Checker(const FuzzInput& input) : input_(input) {}

  // A Text is compared through the optional overload so that a failure shows its bytes quoted and
  // escaped.
  void Equal(const char* operation, const Text& got, const std::string& expected) const {
    Equal(operation, std::optional<std::string>(got.bytes()), std::optional(expected));
  }

  void Equal(const char* operation, Count got, Count expected) const {
    if (got != expected) Fail(operation, std::to_string(got), std::to_string(expected));
  }

  void Equal(const char* operation, const std::optional<std::string>& got,
             const std::optional<std::string>& expected) const {
    if (got != expected) Fail(operation, Shown(got), Shown(expected));
  }

  void Equal(const char* operation, const ListCut& got, const reference::ListCut& expected) const {
    const reference::ListCut plain = Plain(got);
    if (plain != expected) Fail(operation, Shown(plain), Shown(expected));
  }

 private:
  [[noreturn]] void Fail(const char* operation, const std::string& got,
                         const std::string& expected) const {
    std::fprintf(stderr,
                 "differential check failed: %s\n  haystack: \"%s\"\n  needle:   \"%s\"\n"
                 "  numbers:  %lld %lld %lld\n  got:      %s\n  expected: %s\n",
                 operation, Escaped(input_.haystack).c_str(), Escaped(input_.needle).c_str(),
                 static_cast<long long>(input_.numbers[0]),
                 static_cast<long long>(input_.numbers[1]),
                 static_cast<long long>(input_.numbers[2]), got.c_str(), expected.c_str());
    std::abort();
  }

  const FuzzInput& input_;
};

// A copy of bytes in a buffer of exactly their size, so the address sanitizer reports any read
// past either end (a Text's own buffer always has a zero byte and often spare room after it).
class ExactCopy {
 public:
  // The buffer is left uninitialised by make_unique_for_overwrite and then filled by copy over all
  // size_ bytes. An empty input gives an empty view.
  explicit ExactCopy(std::string_view bytes)
      : size_(bytes.size()), bytes_(std::make_unique_for_overwrite<char[]>(size_)) {
    bytes.copy(bytes_.get(), size_);
  }
  std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> bytes_;
};

// Maps npos to -1, the reference's value for "not found", so that both results compare as Count.
Count Offset(std::size_t at) { return at == std::string_view::npos ? -1 : static_cast<Count>(at); }

// resume_at picks where a second search starts inside the haystack, the way the streaming cut
// resumes its search in the next piece of a page.
void CheckSearch(const Checker& check, const Text& haystack, const Text& needle, Count resume_at) {
  const std::string h(haystack.bytes());
  const std::string n(needle.bytes());
  const ExactCopy exact_needle(n);
  const Count expected = reference::FindText(h, n);
  check.Equal("FindText", FindText(haystack, needle), expected);
  // FindText and the reference give 1-based positions here, while FindCharacterAligned gives a
  // 0-based offset. A match at reference position 3 must therefore come back as offset 2.
  check.Equal("FindCharacterAligned",
              Offset(FindCharacterAligned(ExactCopy(h).view(), exact_needle.view())),
              expected == -1 ? -1 : expected - 1);

  // The unsigned cast lets negative numbers choose a point too, and k always falls between 0 and
  // h.size(). For example, resume_at -1 with a 4-byte haystack gives (2^64-1) % 5 = 0.
  const std::size_t k = static_cast<std::uint64_t>(resume_at) % (h.size() + 1);
  // Position k + 1 in the reference's 1-based counting is byte k.
  const Count resumed = reference::FindTextFrom(h, n, static_cast<Count>(k) + 1);
  // Only the tail from byte k is searched, with HighByteRunBefore(h, k) carrying the alignment
  // state of the skipped bytes. The tail offset is therefore the reference position minus 1 minus
  // k.
  check.Equal("FindCharacterAligned resumed",
              Offset(FindCharacterAligned(ExactCopy(std::string_view(h).substr(k)).view(),
                                          exact_needle.view(), HighByteRunBefore(h, k))),
              resumed == -1 ? -1 : resumed - 1 - static_cast<Count>(k));
}

// The cut of a whole page, and of the same page fed in pieces of 1 to 16 bytes (sizes taken from
// the numbers in turn) as the converter feeds it while the page arrives, in both modes. One
// scanner stops when it says the result is settled; the other is fed every piece, which it must
// ignore.
void CheckCut(const Checker& check, const Bytes& raw_page,
              const std::array<Count, kNumberCount>& numbers) {
  // The library cut gets the Text, while the reference cut gets its own conversion of the same raw
  // bytes.
  const Text page = BytesToText(raw_page);
  for (const ListMode mode : {ListMode::kFirstEntry, ListMode::kEveryEntry}) {
    const reference::ListCut expected =
        reference::CutList(reference::BytesToText(raw_page), mode == ListMode::kEveryEntry);
    const ListCut cut = CutDownloadList(page, mode);
    check.Equal("CutDownloadList", cut, expected);
    check.Equal("DecodePercentEscapes of the entry", DecodePercentEscapes(cut.entry),
                reference::DecodePercentEscapes(expected.entry));

    ListEntryScanner stopping(mode);
    ListEntryScanner fed_everything(mode);
    bool wants_more = true;
    std::size_t at = 0;
    for (std::size_t piece = 0; at < raw_page.size(); ++piece) {
      // Piece sizes cycle through a, b, c, a and so on. The unsigned cast makes negative numbers
      // usable as well: -1 gives 1 + (2^64-1) % 16 = 16.
      const std::uint64_t choice = static_cast<std::uint64_t>(numbers[piece % numbers.size()]);
      // The last piece is clipped to the bytes that remain.
      const std::size_t size = std::min<std::size_t>(1 + choice % 16, raw_page.size() - at);
      // Each piece gets its own exact buffer, so a scanner that reads past the piece it was given
      // trips the sanitizer.
      const ExactCopy chunk(std::string_view(raw_page).substr(at, size));
      // After stopping first returns false it is never fed again, while fed_everything keeps
      // receiving pieces. Both must still give the reference cut.
      if (wants_more) wants_more = stopping.Feed(chunk.view());
      fed_everything.Feed(chunk.view());
      at += size;
    }
    check.Equal("ListEntryScanner", stopping.Finish(), expected);
    check.Equal("ListEntryScanner fed past its end", fed_everything.Finish(), expected);
  }
}

}  // namespace

void CheckAgainstReference(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input = Split(data, size);
  const Checker check(input);
  // a and b feed TextRight and TextMid, and c feeds TextRight, TextMid and the search's resume
  // point.
  const auto [a, b, c] = input.numbers;

  const std::string h = reference::BytesToText(input.haystack);
  const std::string n = reference::BytesToText(input.needle);
  const Text haystack = BytesToText(input.haystack);
  const Text needle = BytesToText(input.needle);
  check.Equal("BytesToText", haystack, h);
  check.Equal("BytesToText", needle, n);
  // The copy is made because the rvalue overload may consume its argument, and input.haystack is
  // still needed later.
  Bytes moved = input.haystack;
  check.Equal("BytesToText(Bytes&&)", BytesToText(std::move(moved)), h);

  check.Equal("TextLength", TextLength(haystack), static_cast<Count>(h.size()));
  check.Equal("TextRight", TextRight(haystack, a), reference::TextRight(h, a));
  check.Equal("TextRight", TextRight(haystack, c), reference::TextRight(h, c));
  const Text piece = TextMid(haystack, a, b);
  check.Equal("TextMid", piece, reference::TextMid(h, a, b));
  check.Equal("TextMid", TextMid(haystack, b, c), reference::TextMid(h, b, c));
  check.Equal("TextUpper", TextUpper(haystack), reference::TextUpper(h));
  check.Equal("TrimBothEnds", TrimBothEnds(haystack), reference::TrimBothEnds(h));
  check.Equal("TrimBothEnds", TrimBothEnds(needle), reference::TrimBothEnds(n));
  check.Equal("ConcatText", ConcatText(haystack, needle), reference::ConcatText(h, n));
  // Each number, extremes included, is tried as a byte code.
  for (const Count code : input.numbers) {
    check.Equal("TextFromByte", TextFromByte(code), reference::TextFromByte(code));
  }

  // The needle is read from the input, so it rarely occurs in the haystack.
  CheckSearch(check, haystack, needle, c);
  // A needle cut out of the haystack itself is found far more often than an arbitrary one, which
  // is where the character alignment of a match gets tested.
  CheckSearch(check, haystack, piece, c);

  // The haystack alone mostly lacks the marker, which tests the no-list and not-closed outcomes.
  CheckCut(check, input.haystack, input.numbers);
  // With the marker put in, every input reaches the list-body shapes.
  CheckCut(check, input.needle + kListMarker + input.haystack, input.numbers);

  // The decoder is also run on arbitrary text, not only on the entries that cuts produce.
  check.Equal("DecodePercentEscapes", DecodePercentEscapes(haystack),
              reference::DecodePercentEscapes(h));
  check.Equal("DecodePercentEscapes", DecodePercentEscapes(needle),
              reference::DecodePercentEscapes(n));
}

}  // namespace veltrano::fuzz
