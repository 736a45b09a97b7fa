#pragma once
// Base of database tests: a private copy of the consolidated database at the current version
// and a session on it, gone with the test.
#include "db/session.hpp"
#include "support/scratch.hpp"

#include <gtest/gtest.h>

namespace zav::test {

class FullDatabaseTest : public ::testing::Test {
protected:
    ScratchDir dir;
    std::string file = copyFullDatabase(dir.path());
    db::ConnectParams params() const {
        db::ConnectParams p;
        p.database = file;
        return p;
    }
    db::Session s{params()};
};

} // namespace zav::test
