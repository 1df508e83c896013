// What every kind of emulator's savestate promises, checked alike for each.
// Each state is made with the tests' usual player: 500 rupees, 30 arrows and
// the silver bow.
#pragma once

#include "GameFile.h"
#include "GameFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tovik::test {

// Loads the player's game from a state of `kind`.
inline void expectPlayersGame(const std::string& path, std::string_view kind, FormValues& values, LoadedGame& loaded)
{
    const Outcome load = GameFile(path).loadGame(GameNumber{1}, values, loaded);
    ASSERT_TRUE(load.ok()) << load;
    EXPECT_EQ(loaded.kind->name(), kind);
    EXPECT_EQ(values.txtMoney, "500");
    EXPECT_EQ(values.txtArrows, "30");
    EXPECT_TRUE(values.chkBow);
}

// A file of `kind` that Tovik cannot read for `damage`: the load and a save
// refuse it, naming the kind, no value is filled in, and nothing is written.
inline void expectRefusedAsDamaged(const std::string& path, const Bytes& file, std::string_view kind, Damage damage)
{
    writeFile(path, file);
    FormValues values;
    LoadedGame loaded;
    const Outcome load = GameFile(path).loadGame(GameNumber{1}, values, loaded);
    EXPECT_EQ(load.problem, Problem::Damaged) << load;
    EXPECT_EQ(load.damage, damage);
    EXPECT_EQ(load.kind, kind);
    EXPECT_EQ(values, FormValues{});
    const Outcome save = GameFile(path).saveGame(values, loaded, IfChangedSinceLoaded::SaveAnyway);
    EXPECT_EQ(save.problem, Problem::Damaged);
    EXPECT_EQ(readFile(path), file);
}

// A state without a game in play loads only when the user says so.
inline void expectLoadsOnlyWhenTold(const std::string& path, const Bytes& file)
{
    writeFile(path, file);
    FormValues values;
    LoadedGame loaded;
    EXPECT_EQ(GameFile(path).loadGame(GameNumber{1}, values, loaded).problem, Problem::NotInPlay);
    EXPECT_EQ(values, FormValues{});
    EXPECT_TRUE(GameFile(path).loadGame(GameNumber{1}, values, loaded, IfNotInPlay::LoadAnyway).ok());
    EXPECT_EQ(values.txtMoney, "500");
    EXPECT_EQ(readFile(path), file);
}

} // namespace tovik::test
