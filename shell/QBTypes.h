#pragma once

// Letter case of the keywords and function names in generated query text.
enum TQBFormatMode {
    qfmAsIs = 0,
    qfmUpperCase = 1,
    qfmLowerCase = 2,
    qfmFirstUpper = 3,
};
