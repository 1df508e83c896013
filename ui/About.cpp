/*
 * Builds the Help > About text: the program's name and version, then its description and contact
 * lines. Each line is padded with spaces to kAboutLineLength, and the lines are joined by CR LF.
 */
#include "About.h"

#include "Config.h"

#include <QStringList>

#include <string_view>

namespace {

constexpr std::string_view kProgramName = "Tovik ";

// sizeof counts the version's terminating null, hence the -1. With "Tovik " taking 6 characters, a
// version of up to 34 fits.
static_assert(kProgramName.size() + sizeof tovik::kProgramVersion - 1 <= kAboutLineLength,
              "the program's name and version must fit on one About line");

// leftJustified only pads here, so a longer line is kept whole.
QString padded(const QString& line) { return line.leftJustified(kAboutLineLength, QLatin1Char(' ')); }

} // namespace

QString aboutText()
{
    const QStringList lines{
        padded(QLatin1String(kProgramName.data(), qsizetype(kProgramName.size())) + QLatin1String(tovik::kProgramVersion)),
        padded(QStringLiteral("Battery saves and ZSNES, Snes9x, bsnes,")),
        padded(QStringLiteral("RetroArch, Mesen, mednafen savestates.")),
        padded(QString()),
        padded(QStringLiteral("If you have any questions, comments, or")),
        padded(QStringLiteral("bugs about my program, contact me at")),
        padded(QLatin1String(tovik::kContactAddress) + QLatin1Char('.')),
    };
    return lines.join(QStringLiteral("\r\n"));
}
