#pragma once

#include <QString>

namespace kvo::model {

// Names one evaluation set-up: board, chip and antenna. Its text form is the suffix of the
// set-up's built-in default project.
struct BoardData
{
    QString board;
    QString chip;
    QString antenna;

    // Exact, case-sensitive comparison of all three names.
    friend bool operator==(const BoardData &, const BoardData &) = default;

    // A set-up is complete when it names all three.
    explicit operator bool() const;
    // "board+chip+antenna" for a complete set-up, otherwise empty.
    operator QString() const;
};

} // namespace kvo::model
