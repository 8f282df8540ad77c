#pragma once

#include "TTestVariables.h"

#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"

#include <QString>

#include <memory>

// A template, its variables and the renderer over them, kept together for the renderer's lifetime.
struct TReportFixture {
    explicit TReportFixture(const TReportTemplate &ATemplate) : Template(ATemplate) {}
    TReportTemplate Template;
    TTestVariables Variables;
    TReportRenderer Renderer{Template, Variables};
};

// The card template AFile with the variables Name (AName) and ID ("4711") that the card fixtures print.
std::unique_ptr<TReportFixture> LoadCardFixture(const QString &AFile, const QString &AName);
// A card whose memo "Memo1" holds an expression that cannot be evaluated.
std::unique_ptr<TReportFixture> BrokenCardFixture();
