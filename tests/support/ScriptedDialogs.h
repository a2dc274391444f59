// A dialog seam that answers as a test scripts it and records what it was asked. A question
// that was not scripted fails the test and is answered with Cancel.
#pragma once

#include "ui/Dialogs.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace rasto {

// Stands in for the user in tests: an instance registers itself as the application's dialogs,
// takes each reply from a queue the test filled beforehand, and keeps what the caller passed in.
// Replies come off the front, so they must be queued in the order the dialogs will open. An empty
// queue reports a non-fatal failure and gives the cancelling reply, so the code under test runs on
// to its end. Errors need no script; they are just collected for the test to look at.
class ScriptedDialogs final : public Dialogs {
public:
    // Registration lasts as long as the object, and the destructor passes nullptr instead of an
    // earlier instance, so keep one alive at a time and let it outlive the code under test.
    ScriptedDialogs() { SetAppDialogs(this); }
    ~ScriptedDialogs() override { SetAppDialogs(nullptr); }

    std::deque<Answer> Answers;
    // An entry of nullopt scripts a dialog that returns nothing and passes quietly; a missing
    // entry fails the test. The same holds for SaveNames and Colors.
    std::deque<std::optional<QString>> OpenNames;
    std::deque<std::optional<QString>> SaveNames;
    std::deque<std::optional<TColor>> Colors;

    std::vector<std::pair<QString, QString>> Questions; // caption, text
    std::vector<std::pair<QString, QString>> Errors;    // caption, text
    QStringList OpenFilters, SaveFilters;
    int SaveDefaultFilter = -1;
    QString SaveSuffix;
    int SaveAsked = 0;
    int SaveAskingOverwrite = 0; // of SaveAsked, the ones that ask before replacing a file
    std::vector<TColor> ColorStarts;

    Answer Ask(QWidget*, const QString& caption, const QString& text) override {
        // Recorded before the queue is checked, so an unexpected question shows up in Questions
        // too.
        Questions.emplace_back(caption, text);
        if (Answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return Answer::Cancel;
        }
        Answer a = Answers.front();
        Answers.pop_front();
        return a;
    }

    std::optional<QString> OpenFileName(QWidget*, const QStringList& filters) override {
        // Overwritten on each call: the filters of the last open dialog are what remains.
        OpenFilters = filters;
        return Next(OpenNames, "open dialog");
    }

    std::optional<QString> SaveFileName(QWidget*, const QStringList& filters, int defaultFilter,
                                        const QString& defaultSuffix) override {
        ++SaveAsked;
        SaveFilters = filters;
        SaveDefaultFilter = defaultFilter;
        SaveSuffix = defaultSuffix;
        return Next(SaveNames, "save dialog");
    }

    std::optional<QString> SaveFileNameAskingOverwrite(QWidget* parent, const QStringList& filters,
                                                       int defaultFilter,
                                                       const QString& defaultSuffix) override {
        // Goes on through SaveFileName, so such a call counts in SaveAsked as well and takes its
        // reply from SaveNames.
        ++SaveAskingOverwrite;
        return SaveFileName(parent, filters, defaultFilter, defaultSuffix);
    }

    std::optional<TColor> ChooseColor(QWidget*, TColor initial) override {
        ColorStarts.push_back(initial);
        return Next(Colors, "colour dialog");
    }

    void ShowError(QWidget*, const QString& caption, const QString& text) override {
        Errors.emplace_back(caption, text);
    }

private:
    template <class T>
    std::optional<T> Next(std::deque<std::optional<T>>& queue, const char* what) {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what;
            return std::nullopt;
        }
        std::optional<T> v;
        // The swap takes the value out before pop_front destroys the entry.
        v.swap(queue.front());
        queue.pop_front();
        return v;
    }
};

} // namespace rasto
