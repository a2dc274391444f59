// Qt's own texts (the buttons of message boxes, the file, colour and print dialogs, their dates
// and sizes) in Polish, whatever the system's language, so they match the program's own texts.
#pragma once

class QCoreApplication;
class QTranslator;

namespace rasto {

// Before the application object is made: the locale Qt's dialogs write dates, sizes and numbers
// in becomes Polish. Qt reads it from the environment (LC_ALL, the LC_ variables, LANG) once,
// when the application object is made; a Polish one also gives the C library a decimal comma,
// which no number text of the program goes through.
void UsePolishLocale();

// Loads Qt's Polish translation from Qt's translations folder and installs it in `app`, which
// owns it. Returns it, or nullptr when the translation is not installed on this system (Qt's
// texts then stay English).
QTranslator* InstallQtTranslation(QCoreApplication& app);

} // namespace rasto
