/*
 * Converts between the save block's bytes and the values of kGameValueRows, and between those
 * values and command-line text. A load reads each row through storedNumber and numberFrom, or
 * through nameText for the name. A save finds the rows the user changed against what was shown and
 * lays them over a fresh read of the current block. It checks them with checkGameChanges and only
 * then writes each one with writeValue into a copy of the block. Flag rows share bytes with other
 * values, so a flag write changes only its mask. Some rows also update a second copy the game
 * keeps: keys in play, the follower-dropped byte, or the room in play.
 */
#include "GameValues.h"

#include "LittleEndian.h"

#include <algorithm>
#include <charconv>

namespace tovik {

namespace {

// The word for a Count row's noneCode, both printed and read back.
constexpr std::string_view kNone = "none";

// Lowers ASCII letters only, whatever the locale.
char lowerCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive equality of two words; different lengths never match.
bool sameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerCase(x) == lowerCase(y);
           });
}

// The row's address for this release, turned into a byte offset within the save block.
std::size_t offsetOf(const GameValueRow& row, Release release) { return blockOffset(addressIn(row, release)); }

// Width 2 reads low byte first, so bytes 0x34, 0x12 give 0x1234. Any other width reads a single
// byte.
int storedNumber(const SaveBlock& block, const GameValueRow& row, Release release)
{
    const std::size_t at = offsetOf(row, release);
    return row.width == 2 ? littleEndian16(block, at) : block[at];
}

// The number is cut to 16 bits, and a one-byte row keeps only the low byte, so 300 is stored as
// 44. Ranges are checked before this is reached.
void storeNumber(SaveBlock& block, const GameValueRow& row, int number, Release release)
{
    const std::size_t at = offsetOf(row, release);
    const auto bits = static_cast<std::uint16_t>(number);
    block[at] = static_cast<std::uint8_t>(bits & 0xFF);
    if (row.width == 2)
        block[at + 1] = static_cast<std::uint8_t>(bits >> 8);
}

// Linear search in which the first entry with the tile wins.
std::optional<char> characterOfTile(std::uint16_t tile)
{
    for (const NameCharacter& character : kNameCharacters) {
        if (character.tile == tile)
            return character.character; // I before l: the shared glyph reads as I
    }
    return std::nullopt;
}

// Reverse of characterOfTile; none when the keyboard has no such character.
std::optional<std::uint16_t> tileOf(char c)
{
    for (const NameCharacter& character : kNameCharacters) {
        if (character.character == c)
            return character.tile;
    }
    return std::nullopt;
}

// The name is kNameLength 16-bit tiles, and tile i sits 2*i bytes past kNameAddress.
std::uint16_t nameTile(const SaveBlock& block, int index)
{
    return littleEndian16(block, blockOffset(kNameAddress) + 2 * static_cast<std::size_t>(index));
}

// Digits only, no sign, no blanks: the command line's numbers of the whole game.
std::optional<int> readDigits(std::string_view text, int limit)
{
    // At most nine digits, so 999,999,999 still fits an int; empty text is refused.
    if (text.empty() || text.size() > 9)
        return std::nullopt;
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // A leading sign or any trailing character, as in "12a", refuses the text.
    if (error != std::errc() || end != text.data() + text.size() || text[0] == '-' || text[0] == '+')
        return std::nullopt;
    // Larger numbers are clipped to limit rather than refused, so they still fail the range check
    // as too large.
    return std::min(number, limit);
}

// Hearts as "7", "7.5" or "6.625": in eighths, when exact.
std::optional<int> readHearts(std::string_view text)
{
    const std::size_t point = text.find('.');
    // With no point, substr(0, npos) takes the whole text. The whole part is clipped to 2^20
    // before the multiply by 8, so the eighths stay within int.
    const std::optional<int> whole = readDigits(text.substr(0, point), 1 << 20);
    if (!whole)
        return std::nullopt;
    int eighths = *whole * 8;
    if (point == std::string_view::npos)
        return eighths;
    const std::string_view fraction = text.substr(point + 1);
    // One to three fraction digits, all decimal, with no sign.
    if (fraction.empty() || fraction.size() > 3 || !readDigits(fraction, 999))
        return std::nullopt;
    int thousandths = 0;
    // Pads the fraction on the right to thousandths: ".5" gives 500 and ".25" gives 250.
    for (std::size_t i = 0; i < 3; ++i)
        thousandths = thousandths * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
    // Only multiples of 125 thousandths are exact eighths, so "7.3" is refused. For "6.625": 6
    // gives 48 eighths and 625/125 adds 5, giving 53.
    if (thousandths % 125 != 0)
        return std::nullopt;
    return eighths + thousandths / 125;
}

std::string heartsText(int eighths)
{
    static constexpr std::array<std::string_view, 8> kFractions{"", ".125", ".25", ".375", ".5", ".625", ".75", ".875"};
    // For 60 eighths this gives "7" + ".5".
    return std::to_string(eighths / 8) + std::string(kFractions[static_cast<std::size_t>(eighths % 8)]);
}

// Points into row.choices at the first choice with that code, or is null.
const Choice* choiceOf(const GameValueRow& row, int code)
{
    const auto found = std::find_if(row.choices.begin(), row.choices.end(),
                                    [&](const Choice& choice) { return choice.code == code; });
    return found == row.choices.end() ? nullptr : &*found;
}

// Characters are checked first, so an overlong name with a bad character reports NameCharacter. An
// empty name counts as blank, because all_of holds on empty text.
std::optional<GameRefusal> checkName(std::size_t index, std::string_view text)
{
    // Minimum 0 and maximum kNameLength give the accepted length of the name.
    const GameRefusal refusal{index, GameRefusal::Reason::NameCharacter, 0, kNameLength, 0};
    for (const char c : text) {
        if (!tileOf(c))
            return refusal;
    }
    if (text.size() > static_cast<std::size_t>(kNameLength))
        return GameRefusal{index, GameRefusal::Reason::NameTooLong, 0, kNameLength, 0};
    if (std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; }))
        return GameRefusal{index, GameRefusal::Reason::BlankName, 0, kNameLength, 0};
    return std::nullopt;
}

// A changed value on its own: its kind's range and choices.
std::optional<GameRefusal> checkValue(std::size_t index, const GameValue& value, Release release)
{
    // Each refusal carries the row's own range, so the caller can say what would be accepted.
    const GameValueRow& row = kGameValueRows[index];
    const auto refuse = [&](GameRefusal::Reason reason) {
        return GameRefusal{index, reason, row.minimum, row.maximum, 0};
    };
    switch (row.kind) {
    case ValueKind::Count:
        // A Count's noneCode is accepted even outside its minimum and maximum.
        if (value.number == row.noneCode)
            return std::nullopt;
        if (value.number < row.minimum || value.number > row.maximum)
            return refuse(GameRefusal::Reason::OutOfRange);
        return std::nullopt;
    case ValueKind::Hearts:
        if (value.number < row.minimum || value.number > row.maximum)
            return refuse(GameRefusal::Reason::OutOfRange);
        // With a step of 4 eighths, 28 is accepted and 30 is refused.
        if (value.number % row.step != 0)
            return refuse(GameRefusal::Reason::NotAStep);
        return std::nullopt;
    case ValueKind::Flag:
        // A flag whose place is fixed is refused, whatever the new value.
        if (row.place && row.place->fixed != Fixed::No)
            return refuse(GameRefusal::Reason::Fixed);
        if (value.number != 0 && value.number != 1)
            return refuse(GameRefusal::Reason::NoSuchChoice);
        return std::nullopt;
    case ValueKind::Choice: {
        const Choice* choice = choiceOf(row, value.number);
        if (!choice)
            return refuse(GameRefusal::Reason::NoSuchChoice);
        // A choice that exists but is not offered is refused too; it may only stay as the file
        // holds it.
        if (!choice->offered)
            return refuse(GameRefusal::Reason::NotOffered);
        return std::nullopt;
    }
    case ValueKind::Name:
        // A Japanese game's name is refused before its text is looked at.
        if (release == Release::Japanese)
            return GameRefusal{index, GameRefusal::Reason::JapaneseName, 0, 0, 0};
        return checkName(index, value.text);
    }
    return std::nullopt;
}

// Row indices found at compile time; the static_assert stops the build if either look-up falls
// outside the table.
constexpr std::size_t kContainersRow = gameValueRowNamed({}, "heart_containers");
constexpr std::size_t kLifeRow = gameValueRowNamed({}, "life");
static_assert(kContainersRow < kGameValueCount && kLifeRow < kGameValueCount);

// Expects a value that checkValue accepted: the Name branch dereferences tileOf without a test and
// relies on checkName.
void writeValue(SaveBlock& block, const GameValueRow& row, const GameValue& value, std::optional<int> dungeonInPlay,
                Release release, std::optional<RoomInPlay>& roomInPlay)
{
    switch (row.kind) {
    case ValueKind::Count:
    case ValueKind::Hearts:
    case ValueKind::Choice:
        storeNumber(block, row, value.number, release);
        break;
    case ValueKind::Flag: {
        // Flags share their byte with other values, so only row.mask changes. With stored 0x05 and
        // mask 0x02, on gives 0x07 and off gives 0x05.
        const int stored = storedNumber(block, row, release);
        storeNumber(block, row, value.number ? (stored | row.mask) : (stored & ~row.mask), release);
        break;
    }
    case ValueKind::Name:
        // Every tile is written, and positions past the text get kBlankTile, so a shorter name
        // clears the old tail. Each tile goes low byte first.
        for (int i = 0; i < kNameLength; ++i) {
            const std::size_t at = blockOffset(kNameAddress) + 2 * static_cast<std::size_t>(i);
            const std::uint16_t tile = static_cast<std::size_t>(i) < value.text.size()
                ? *tileOf(value.text[static_cast<std::size_t>(i)])
                : kBlankTile;
            block[at] = static_cast<std::uint8_t>(tile & 0xFF);
            block[at + 1] = static_cast<std::uint8_t>(tile >> 8);
        }
        break;
    }
    // Keeps a second copy the game holds in step with the value just saved.
    switch (row.also) {
    case AlsoWrites::Nothing:
        break;
    case AlsoWrites::KeysInPlay:
        // The new key count also goes to the in-play byte, only when the dungeon in play shares
        // the row's key slot.
        if (dungeonInPlay && keySlotOf(*dungeonInPlay) == keySlotOf(row.dungeon))
            block[blockOffset(kKeysInPlayAddress)] = static_cast<std::uint8_t>(value.number);
        break;
    case AlsoWrites::FollowerDropped:
        // Clearing a follower also clears the dropped byte; setting one leaves that byte as it is.
        if (value.number == 0)
            block[blockOffset(kFollowerDroppedAddress)] = 0;
        break;
    case AlsoWrites::RoomInPlay:
        // Runs only when this row is the word of the room in play. The mask's top nibble maps to
        // the same doors bits, and bits 4 to 11 move up four into the state copy: mask 0x0120 sets
        // state bit 0x1200.
        if (roomInPlay && row.address == kSaveBlockAddress + 2 * static_cast<std::uint32_t>(roomInPlay->room)) {
            const auto follow = [on = value.number != 0](std::uint16_t& copy, std::uint16_t bits) {
                copy = static_cast<std::uint16_t>(on ? copy | bits : copy & ~bits);
            };
            follow(roomInPlay->doors, static_cast<std::uint16_t>(row.mask & 0xF000));
            follow(roomInPlay->state, static_cast<std::uint16_t>((row.mask & 0x0FF0) << 4));
        }
        break;
    }
}

} // namespace

std::string gameValueName(std::size_t row)
{
    const GameValueRow& value = kGameValueRows[row];
    // Part "eastern_palace" with key "keys" gives "eastern_palace.keys"; a row without a part
    // gives its key alone.
    return value.part.empty() ? std::string(value.key) : std::string(value.part) + "." + std::string(value.key);
}

// Compared part and key apart, so that a look-up builds no name.
std::optional<std::size_t> gameValueNamed(std::string_view name)
{
    // Linear scan that returns the first match in table order. The dot must sit right after the
    // part.
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
        const GameValueRow& row = kGameValueRows[i];
        if (row.part.empty()) {
            if (sameWord(name, row.key))
                return i;
        } else if (name.size() == row.part.size() + 1 + row.key.size() && name[row.part.size()] == '.'
                   && sameWord(name.substr(0, row.part.size()), row.part)
                   && sameWord(name.substr(row.part.size() + 1), row.key)) {
            return i;
        }
    }
    return std::nullopt;
}

namespace {

int numberFrom(const SaveBlock& block, const GameValueRow& row, Release release)
{
    const int stored = storedNumber(block, row, release);
    // A flag reads 1 only when every bit of its mask is set: mask 0x06 with stored 0x02 reads 0.
    return row.kind == ValueKind::Flag ? ((stored & row.mask) == row.mask ? 1 : 0) : stored;
}

} // namespace

GameValue gameValueFrom(const SaveBlock& block, const GameValueRow& row, Release release)
{
    // The name row gives number 0 and its text; every other row gives empty text.
    if (row.kind == ValueKind::Name)
        return {0, nameText(block, release)};
    return {numberFrom(block, row, release), {}};
}

// Filled in place: a load makes one each time.
WholeGame wholeGameFrom(const SaveBlock& block, Release release)
{
    WholeGame values;
    readWholeGame(block, values, release);
    return values;
}

void readWholeGame(const SaveBlock& block, WholeGame& values, Release release)
{
    // Each row fills only the field of its kind; the other field keeps what `values` already held.
    for (std::size_t i = 0; i < kGameValueRows.size(); ++i) {
        const GameValueRow& row = kGameValueRows[i];
        if (row.kind == ValueKind::Name)
            values[i].text = nameText(block, release);
        else
            values[i].number = numberFrom(block, row, release);
    }
}

std::string nameText(const SaveBlock& block, Release release)
{
    // A Japanese game gives fixed text, and its tiles are not read.
    if (release == Release::Japanese)
        return std::string(kJapaneseNameText);
    std::string text;
    for (int i = 0; i < kNameLength; ++i) {
        const std::uint16_t tile = nameTile(block, i);
        // An unknown tile becomes four uppercase hex digits, most significant first: 0x01A3 gives
        // "{01A3}".
        if (const std::optional<char> character = characterOfTile(tile)) {
            text += *character;
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            text += '{';
            for (int shift = 12; shift >= 0; shift -= 4)
                text += kHex[(tile >> shift) & 0xF];
            text += '}';
        }
    }
    // Only trailing blanks are trimmed; blanks inside the name stay.
    while (text.ends_with(' '))
        text.pop_back();
    return text;
}

// Any tile outside the keyboard makes this false, and so does a name of only blanks.
bool nameIsReadable(const SaveBlock& block, Release release)
{
    if (release == Release::Japanese)
        return false;
    bool blank = true;
    for (int i = 0; i < kNameLength; ++i) {
        const std::uint16_t tile = nameTile(block, i);
        if (!characterOfTile(tile))
            return false;
        blank = blank && tile == kBlankTile;
    }
    return !blank;
}

std::string gameValueText(const GameValueRow& row, const GameValue& value)
{
    switch (row.kind) {
    case ValueKind::Count:
        return value.number == row.noneCode ? std::string(kNone) : std::to_string(value.number);
    case ValueKind::Hearts:
        return heartsText(value.number);
    case ValueKind::Flag:
        return value.number ? "on" : "off";
    case ValueKind::Choice:
        // A code with no choice prints in decimal, which readGameValueText reads back.
        if (const Choice* choice = choiceOf(row, value.number))
            return std::string(choice->name);
        return std::to_string(value.number);
    case ValueKind::Name:
        return value.text;
    }
    return {};
}

std::optional<GameValue> readGameValueText(const GameValueRow& row, std::string_view text)
{
    constexpr int kLargest = 1 << 20; // beyond every range: refused as out of it, never wrapped
    switch (row.kind) {
    case ValueKind::Count:
        // "none" is taken only by rows whose noneCode is not negative.
        if (row.noneCode >= 0 && sameWord(text, kNone))
            return GameValue{row.noneCode, {}};
        if (const std::optional<int> number = readDigits(text, kLargest))
            return GameValue{*number, {}};
        return std::nullopt;
    case ValueKind::Hearts:
        if (const std::optional<int> eighths = readHearts(text))
            return GameValue{std::min(*eighths, kLargest), {}};
        return std::nullopt;
    case ValueKind::Flag:
        for (const std::string_view on : {"on", "true", "1"}) {
            if (sameWord(text, on))
                return GameValue{1, {}};
        }
        for (const std::string_view off : {"off", "false", "0"}) {
            if (sameWord(text, off))
                return GameValue{0, {}};
        }
        return std::nullopt;
    case ValueKind::Choice:
        // Compared case-insensitively, in the order of row.choices.
        for (const Choice& choice : row.choices) {
            if (sameWord(text, choice.name))
                return GameValue{choice.code, {}};
        }
        // A choice by its name only; a code only where no choice names it,
        // as the command line prints such a code that a file holds.
        if (const std::optional<int> code = readDigits(text, kLargest); code && !choiceOf(row, *code))
            return GameValue{*code, {}};
        return std::nullopt;
    case ValueKind::Name:
        // Any text is taken here; checkName judges it when the save is checked.
        return GameValue{0, std::string(text)};
    }
    return std::nullopt;
}

std::vector<std::size_t> differingGameValues(const WholeGame& a, const WholeGame& b)
{
    std::vector<std::size_t> rows;
    // Both arrays have kGameValueCount entries, so one index serves both.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            rows.push_back(i);
    }
    return rows;
}

WholeGame keepingOtherGameChanges(const WholeGame& values, const WholeGame& shown, const WholeGame& inFile)
{
    // Starts from the file as it is now, so changes made to it since the load survive; only rows
    // the user edited replace them.
    WholeGame merged = inFile;
    for (const std::size_t row : differingGameValues(values, shown))
        merged[row] = values[row];
    return merged;
}

std::optional<GameRefusal> checkGameChanges(const WholeGame& values, std::span<const std::size_t> changed,
                                            std::size_t heldBytes, Release release)
{
    bool lifeOrContainers = false;
    for (const std::size_t row : changed) {
        const GameValueRow& value = kGameValueRows[row];
        // A file holding part of the block refuses a value whose bytes reach past it: offset 0x3FF
        // with width 2 against 0x400 held bytes needs 0x401.
        if (offsetOf(value, release) + static_cast<std::size_t>(value.width) > heldBytes)
            return GameRefusal{row, GameRefusal::Reason::NotInFile, 0, 0, 0};
        if (std::optional<GameRefusal> refusal = checkValue(row, values[row], release))
            return refusal;
        lifeOrContainers = lifeOrContainers || row == kLifeRow || row == kContainersRow;
    }
    // The pair rule is checked on the merged values, so an unchanged containers value from the
    // file still bounds a changed life.
    const int containers = values[kContainersRow].number;
    if (lifeOrContainers && values[kLifeRow].number > containers) {
        // The one the user changed; life when both were.
        const bool lifeChanged = std::find(changed.begin(), changed.end(), kLifeRow) != changed.end();
        const std::size_t refused = lifeChanged ? kLifeRow : kContainersRow;
        const GameValueRow& life = kGameValueRows[kLifeRow];
        // The maximum is containers rounded down to a life step: 62 eighths with step 4 gives 60.
        // `other` names the row that was not refused.
        return GameRefusal{refused, GameRefusal::Reason::LifeAboveContainers, life.minimum,
                           containers - containers % life.step, lifeChanged ? kContainersRow : kLifeRow};
    }
    return std::nullopt;
}

GamePlan planGameSave(const WholeGame& values, const WholeGame& shown, const SaveBlock& current,
                      std::optional<int> dungeonInPlay, std::size_t heldBytes, Release release,
                      std::optional<RoomInPlay> roomInPlay)
{
    // The plan starts from the block as given and what a load of it shows; a refusal returns these
    // unchanged.
    GamePlan plan{std::nullopt, current, wholeGameFrom(current, release), roomInPlay};
    // The changed rows come from the user's values against the shown ones, but they are checked
    // against the merge, which holds the file's current values elsewhere.
    const std::vector<std::size_t> changed = differingGameValues(values, shown);
    const WholeGame merged = keepingOtherGameChanges(values, shown, plan.values);
    if ((plan.refused = checkGameChanges(merged, changed, heldBytes, release)))
        return plan;
    for (const std::size_t row : changed)
        writeValue(plan.block, kGameValueRows[row], merged[row], dungeonInPlay, release, plan.room);
    // Read back from the written bytes, so the values show what a load would actually see.
    plan.values = wholeGameFrom(plan.block, release);
    return plan;
}

} // namespace tovik
