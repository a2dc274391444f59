// Qt's own texts (the buttons of message boxes, the file, colour and print dialogs) in Polish,
// whatever the system's language, so they match the program's own texts.
#pragma once

class QCoreApplication;
class QTranslator;

namespace rasto {

// Loads Qt's Polish translation from Qt's translations folder and installs it in `app`, which
// owns it. Returns it, or nullptr when the translation is not installed on this system (Qt's
// texts then stay English).
QTranslator* InstallQtTranslation(QCoreApplication& app);

} // namespace rasto
