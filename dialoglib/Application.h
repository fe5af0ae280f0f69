#pragma once

namespace tovrin::dialoglib {

// Makes sure a QApplication exists for the calling host program: the
// host's own is used when it has one, else one is created on the first
// call and kept for the life of the process. False when widgets cannot be
// shown: the host runs a non-GUI application, or no platform Qt would try
// can start: no display answers, or the platform named in QT_QPA_PLATFORM
// is not installed (Qt would abort the host process rather than fail).
bool EnsureApplication();

}  // namespace tovrin::dialoglib
