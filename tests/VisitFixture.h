#pragma once

// What the tests of the visit windows share: cached presets with keys (the
// dialogs store nothing, so the caches alone matter) and the driving of a
// dialog that another window runs modally.

#include "UiFixture.h"

#include "bean/PickListCaches.h"
#include "database/model/Preset.h"
#include "database/model/Template.h"
#include "enumeration/Language.h"
#include "enumeration/PresetType.h"
#include "enumeration/TemplateType.h"
#include "utility/EnumSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace VisitFixture {

inline std::shared_ptr<Preset> cachedPreset(PresetType type, qint64 id, const QString& name)
{
    auto preset = std::make_shared<Preset>();
    preset->presetId = id;
    preset->presetType = value(type);
    preset->name = name;
    PickListCaches::presets(type)->append(preset);
    return preset;
}

// Empty caches, then: complaints Headache (11) and Cough (12); medical
// problems Diabetes (21) and Asthma (22); medicines Aspirin (31) and
// Paracetamol (32).
inline void usePresets()
{
    for (PresetType type : Enums::values<PresetType>())
        PickListCaches::presets(type)->clear();
    for (TemplateType type : Enums::values<TemplateType>())
        PickListCaches::templates(type)->clear();
    cachedPreset(PresetType::COMPLAINT, 11, QStringLiteral("Headache"));
    cachedPreset(PresetType::COMPLAINT, 12, QStringLiteral("Cough"));
    cachedPreset(PresetType::MEDICAL_PROBLEM, 21, QStringLiteral("Diabetes"));
    cachedPreset(PresetType::MEDICAL_PROBLEM, 22, QStringLiteral("Asthma"));
    cachedPreset(PresetType::MEDICINE, 31, QStringLiteral("Aspirin"));
    cachedPreset(PresetType::MEDICINE, 32, QStringLiteral("Paracetamol"));
}

inline void cacheTemplate(TemplateType type, const QString& text)
{
    auto entry = std::make_shared<Template>();
    entry->templateType = value(type);
    entry->text = text;
    PickListCaches::templates(type)->append(entry);
}

// Acts on the dialog of type D once it runs modally (inside its exec()),
// looking for it every few milliseconds for up to three seconds. Counts the
// dialogs met in `met`; a modal window of another type is rejected, so a
// test never hangs.
inline int& whenModalGeneration()
{
    static int generation = 0;
    return generation;
}

// Drops every whenModal() still waiting (call it before each test).
inline void forgetPendingDialogs()
{
    ++whenModalGeneration();
}

template <typename D>
void whenModal(const std::function<void(D*)>& act, int* met = nullptr, int attemptsLeft = 300)
{
    const int generation = whenModalGeneration();
    QTimer::singleShot(10, [act, met, attemptsLeft, generation] {
        if (generation != whenModalGeneration())
            return;
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<D*>(modal);
        if (dialog == nullptr) {
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            else if (attemptsLeft > 0)
                whenModal<D>(act, met, attemptsLeft - 1);
            return;
        }
        if (met != nullptr)
            ++*met;
        act(dialog);
    });
}

// The start of each test: a new recording user, no dialog awaited, the
// English interface and the presets above.
inline void beginTest(UiFixture& fixture)
{
    fixture.resetUser();
    forgetPendingDialogs();
    UiFixture::useLanguage(Language::ENGLISH);
    usePresets();
}

} // namespace VisitFixture
