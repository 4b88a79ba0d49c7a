#pragma once

#include "import/Zorbin2.h"

// An import component without a source (every reader step does nothing), for driving the
// conversions, checks and settings directly.
class BareImport : public TZorbin2
{
public:
    using TZorbin2::ApplyFieldFormat;
    using TZorbin2::CheckProperties;

protected:
    void OpenSource() override {}
    bool HasMoreRows() override { return false; }
    bool SkipRow() override { return false; }
    void FillRow() override {}
    void NextRow() override {}
    void CloseSource() override {}
};
