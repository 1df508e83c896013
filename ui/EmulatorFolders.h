// The folders where the emulators that Tovik edits keep their savestates and
// battery saves (the README's table), for the Load dialog's sidebar: many
// are hidden folders, which the dialog would otherwise not show.
#pragma once

#include <QStringList>

// Those of them that exist on this machine, in the README's order. Looked up
// each time, when the dialog opens: never at start-up.
QStringList emulatorFolders();
