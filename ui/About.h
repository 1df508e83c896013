// The text of Help > About: seven lines of exactly 40 characters, joined by
// CR LF.
#pragma once

#include <QString>

inline constexpr int kAboutLineLength = 40;

QString aboutText();
