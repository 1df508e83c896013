// The whole game's rows by the command line's names, for the core's tests:
// a name the table lacks fails the test that asked for it.
#pragma once

#include "game/GameValues.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovik::test {

inline std::size_t row(std::string_view name)
{
    const std::optional<std::size_t> found = gameValueNamed(name);
    EXPECT_TRUE(found) << name;
    return found.value_or(0);
}

// `values` with `name` set to `text` as the command line reads it.
inline WholeGame with(WholeGame values, std::string_view name, std::string_view text)
{
    const std::optional<GameValue> value = readGameValueText(kGameValueRows[row(name)], text);
    EXPECT_TRUE(value) << name << "=" << text;
    values[row(name)] = value.value_or(GameValue{});
    return values;
}

} // namespace tovik::test
