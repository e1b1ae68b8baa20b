#pragma once

#include <string>
#include <vector>

#include "app/commands/command_templates.h"
#include "model/persistence_catalogues.h"
#include "views/qa_tables.h"

// The QA commands of the screens (the QA tools' own commands belong to the service), and the names
// of the content-authoring tools.
namespace MERAK::LQ::Commands {

// sort_Accents ORDER: the sort order of the QA accent table (ID, PROGRESS or NEXT).
class SortAccents : public Common::Shells::ShellCommand {
public:
    struct Args {
        QAAccentsView::SortOrder order = QAAccentsView::SortOrder::ID;
        static std::vector<Common::Shells::ShellArg<Args>> ShellArgs();
    };

protected:
    void Exec(const std::vector<std::string>& args) override;
};

class ShowAccentedPrompt : public SetBoolCommand {
public:
    ShowAccentedPrompt() : SetBoolCommand(Common::Model::Persist::QA_SHOW_ACCENTED_PROMPT) {}
};

// The content-authoring tools keep their names so that scripts written for them still parse; in the
// app they do nothing but say so in the log.
class AuthoringTool : public Common::Shells::ShellCommand {
protected:
    void Exec(const std::vector<std::string>& args) override;
};
using FindAccentStats = AuthoringTool;
using AbortAccentStats = AuthoringTool;
using RefindAccentStats = AuthoringTool;
using TestAccentAlgorithm = AuthoringTool;
using RateFirstPhonemes = AuthoringTool;
using RateWordPositions = AuthoringTool;
using ExportWordList = AuthoringTool;
using VerifyAccents = AuthoringTool;
using FindLessons = AuthoringTool;
using VerifyRecordings = AuthoringTool;
using VerifyLessons = AuthoringTool;
using StartTranslationCapture = AuthoringTool;
using StopTranslationCapture = AuthoringTool;

} // namespace MERAK::LQ::Commands
