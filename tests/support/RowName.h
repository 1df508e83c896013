// The name of a test of a table from its row's words and its place, for
// GoogleTest's parameterised tests: each row has `what`, which its
// PrintTo() prints too, rather than its bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <typename Row>
std::string rowName(const testing::TestParamInfo<Row>& info)
{
    std::string name = info.param.what;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name + "_" + std::to_string(info.index); // "--game N" and "--game=N" read alike
}
