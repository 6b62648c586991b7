#pragma once
// Shared by the pen-sketch tests: files written from bytes, and a fixture that runs each test in
// a fresh working folder (the pen library's log "vuva.log" goes to the working folder).

#include "WpiBytes.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace PenSketchTestFiles {

using namespace WpiBytes;

void writePenFile(const std::string& path, const std::string& content);
std::string readPenFile(const std::string& path);

// Each test in a fresh working folder, the previous one restored after it.
class WorkingFolderFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string path(const std::string& name) const { return folder / name; }
    // The log's lines so far.
    std::string log() const { return readPenFile(path("vuva.log")); }

    awTest::TempFolder folder{"vqPenSketch"};

private:
    std::string m_previous;
};

} // namespace PenSketchTestFiles
