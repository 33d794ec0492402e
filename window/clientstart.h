#pragma once

// The program's start: settings from the command line and the environment, number separators
// of the system locale, Qt's Turkish texts, the visual style, and the main window with its
// creation step.

#include <QStringList>

#include <memory>

class QApplication;
class TForm1;

// Starts the client in the application: returns the main window, created and shown. The
// arguments exclude the program name; unknown ones are ignored.
std::unique_ptr<TForm1> StartClient(QApplication& app, const QStringList& arguments);
