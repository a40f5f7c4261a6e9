// What the configuration dialog does: fill itself from the package and the
// per-saver key when shown, follow the user's changes, save on OK.

#include <algorithm>
#include <string>

#include "platform/platform.h"
#include "scrplus/ScrGeneral.h"
#include "scrplus/ScrSettings.h"
#include "show/JpgImg.h"
#include "show/f_config.h"
#include "show/show_keys.h"
#include "vcl/Registry.h"

// The order matters: the package's values come first, the user's saved ones then replace them, and
// only after that does SetControls copy the result into the controls. The lists, SaverRegistry and
// SaverKeyPath must be ready before the first of these steps.
void TConfigForm::FormShow(TComponent*) {
  // Hidden until SetControls knows whether the show has audio; it stays so if a step in between
  // fails.
  ScrGeneral->GenChkMute->SetVisible(false);
  Package.SaverName = MakeSaverName(platform::Current().modulePath);
  SetCaption(Package.SaverName);
  // Read in place, shared with a show that may be running; the directory
  // and the settings block as lists.
  Package.OpenPackage(TPackageSide::psDialog);
  SaverRegistry = std::make_unique<TRegistry>();
  SaverKeyPath = MakeSaverKeyPath(Package.SaverName);
  GetDataFromList();
  // Without a saved key the package's values stand. LoadShowPage is called either way, because it
  // also takes the show's own choices from the package and opens the key itself.
  if (SaverRegistry->KeyExists(SaverKeyPath)) LoadRegistry();
  LoadShowPage();
  SelectedEntry = 0;
  SetControls();
  LoadConfigImage();
  if (ReadValue(Package.SettingsList, format::key::ShowGeneral) == "true")
    PageControl->SetActivePage(GeneralTab);
}

// The Has flags are only raised here and AllowFullScreen only lowered, so the method relies on the
// start values in the class. EntryCount begins as the package's number of logos and is replaced
// when logos or a video are enabled.
void TConfigForm::GetDataFromList() {
  const TStringList& settings = Package.SettingsList;
  if (ReadFlag(settings, format::key::AudioEnabled)) HasAudio = true;
  EntryCount = ReadNumber(settings, format::key::NumberOfLogos);
  if (ReadFlag(settings, format::key::BgEnabled)) {
    HasBackground = true;
    ScrTypeLabel->SetCaption("ScreenSaver Type: BackGround");
  }
  if (ReadFlag(settings, format::key::ImageScr)) {
    // Entries keep the logos' own indices, so only the logos the engine
    // reads (0 to 10) fit the tables; the rest are not offered.
    const int32_t logos = std::min<int32_t>(EntryCount, kMaxEntries);
    int32_t counted = 0;
    // NumberOfLogos 14 gives min(14, 11) = 11, so l runs from 0 to 10; with 0 or less the loop
    // does not run and the tables keep their zeros.
    for (int l = 0; l < logos; ++l) {
      if (ReadNumber(settings, IndexedKey(format::key::NumberLogo, l)) > 0) {
        EntryEffect[l] = ReadNumber(settings, IndexedKey(format::key::EffectLogo, l));
        EntrySpeed[l] = ReadNumber(settings, IndexedKey(format::key::Option8Logo, l));
        EntryStepH[l] = ReadNumber(settings, IndexedKey(format::key::Option3Logo, l));
        EntryStepV[l] = ReadNumber(settings, IndexedKey(format::key::Option4Logo, l));
        ++counted;
      }
    }
    EntryCount = counted;
    if (EntryCount > 0) {
      ScrTypeLabel->SetCaption(ScrTypeLabel->Caption() + " + Logos");
      HasEntries = true;
    }
  }
  // Runs after the logos and takes entry 0: when both are enabled, the video panel's values
  // replace those of logo 0 and the count becomes 1.
  if (ReadFlag(settings, format::key::VideoScr)) {
    ScrTypeLabel->SetCaption(ScrTypeLabel->Caption() + " + Video");
    HasEntries = true;
    EntryEffect[0] = ReadNumber(settings, format::key::VidEffect);
    EntrySpeed[0] = ReadNumber(settings, format::key::VidOption8);
    EntryStepH[0] = ReadNumber(settings, format::key::VidOption3);
    EntryStepV[0] = ReadNumber(settings, format::key::VidOption4);
    EntryCount = 1;
  }
  // A show with neither still has NumberOfLogos entries to save; no more
  // than the tables hold.
  EntryCount = std::min<int32_t>(EntryCount, kMaxEntries);
  // With no entries the bar keeps its range, as the maximum would otherwise be -1.
  if (EntryCount > 0) LogoNrBar->SetMax(EntryCount - 1);
  Label1->SetCaption(ReadValue(settings, format::key::TextUnderBitmap));
  Label2->SetCaption(ReadValue(settings, format::key::Text1));
  Label3->SetCaption(ReadValue(settings, format::key::Text2));
  Label4->SetCaption(ReadValue(settings, format::key::Text3));
  Label5->SetCaption(ReadValue(settings, format::key::Text4));
  // Only the exact text "false" forbids the option; any other value leaves it allowed.
  if (ReadValue(settings, format::key::AllowBgFullScreen) == "false") AllowFullScreen = false;
}

// Copies the dialog's state into the controls. Updating is set meanwhile, because moving a bar can
// call GetControls, which would store half-filled controls over the entry being shown.
void TConfigForm::SetControls() {
  Updating = true;
  // All options are hidden first, so that going from an entry with effect 1 to one with effect 3
  // leaves no step bars behind.
  for (TDialogControl* option : std::initializer_list<TDialogControl*>{Speed, Label40, Label20, Label30,
                                                                      StepH, Label6, StepV, Label7}) {
    option->SetVisible(false);
  }
  Label6->SetCaption("H-Step");
  BgFull->SetVisible(HasBackground && AllowFullScreen);
  ScrGeneral->GenChkMute->SetVisible(HasAudio);
  BgFull->SetChecked(BgFullScreenChoice);
  // SelectedEntry comes from LogoNrBar, whose range lies within the tables.
  const int entry = std::clamp<int32_t>(SelectedEntry, 0, kMaxEntries - 1);
  if (HasEntries) {
    // The bars are filled even where they stay hidden: GetControls stores all three positions at
    // once, and a skipped bar would carry the previous entry's value into this one.
    Speed->SetPosition(EntrySpeed[entry]);
    StepH->SetPosition(EntryStepH[entry]);
    StepV->SetPosition(EntryStepV[entry]);
    LogoPanel->SetVisible(EntryCount != 1);
    const int32_t effect = EntryEffect[entry];
    if (effect >= 1) {
      for (TDialogControl* speed : std::initializer_list<TDialogControl*>{Speed, Label40, Label20, Label30}) {
        speed->SetVisible(true);
      }
    }
    // Effect 0 shows no option, 1 shows the speed and both steps, 2 and 4 upwards the speed and
    // one step, 3 the speed alone. Where StepH is the only step, its label loses the "H".
    if (effect == 1 || effect == 2 || effect >= 4) {
      StepH->SetVisible(true);
      Label6->SetVisible(true);
      if (effect != 1) Label6->SetCaption("  Step");
    }
    if (effect == 1) {
      StepV->SetVisible(true);
      Label7->SetVisible(true);
    }
  }
  Updating = false;
}

// Changes go into the tables at once, but reach the registry only with OK.
void TConfigForm::GetControls(TComponent*) {
  if (Updating) return;
  const int entry = std::clamp<int32_t>(SelectedEntry, 0, kMaxEntries - 1);
  EntrySpeed[entry] = Speed->Position();
  EntryStepH[entry] = StepH->Position();
  EntryStepV[entry] = StepV->Position();
  BgFullScreenChoice = BgFull->Checked();
}

// The entry being left needs no saving here, since GetControls stored each change as it was made.
// Position 3 selects entry 3 and is shown as "4".
void TConfigForm::LogoNrBarChange(TComponent*) {
  SelectedEntry = LogoNrBar->Position();
  LabelLogoNo->SetCaption(std::to_string(LogoNrBar->Position() + 1));
  SetControls();
}

// Called after SetControls, so that a picture that cannot be decoded still leaves the options
// filled in.
void TConfigForm::LoadConfigImage() {
  // ConfigPointer and ConfigSize are checked against the package before
  // anything is copied; a size of 0 copies the whole package, which then
  // fails to decode.
  std::unique_ptr<TMemoryStream> picture =
      Package.ExtractToMemory(format::key::ConfigPointer, format::key::ConfigSize);
  ConfigImage->LoadFromStream(picture.get());
  BitmapPanel->ShowPicture(ConfigImage->Picture().Bitmap());
}

void TConfigForm::BtnOkClick(TComponent*) {
  ScrSettings->Save();
  SaveRegistry();
}

// Nothing is left to do here, as ScrSettings already holds the new values and BtnOkClick saves
// them.
void TConfigForm::ScrGeneralChange(TComponent*) {}

// Needs the final EntryCount, so it must follow GetDataFromList. A video's values sit in entry 0
// and therefore use the same value names as logo 0.
void TConfigForm::LoadRegistry() {
  if (!SaverRegistry->OpenKey(SaverKeyPath, false)) return;
  BgFullScreenChoice = SaverRegistry->ReadBool("BgFullScreen");
  ScrGeneral->GenChkMute->SetChecked(SaverRegistry->ReadBool("AudioMute"));
  for (int l = 0; l < EntryCount; ++l) {
    EntrySpeed[l] = SaverRegistry->ReadInteger(IndexedKey(format::key::Option8Logo, l));
    EntryStepH[l] = SaverRegistry->ReadInteger(IndexedKey(format::key::Option3Logo, l));
    EntryStepV[l] = SaverRegistry->ReadInteger(IndexedKey(format::key::Option4Logo, l));
  }
  SaverRegistry->CloseKey();
}

void TConfigForm::SaveRegistry() {
  // OK before a successful FormShow has nothing of the show to save.
  if (!SaverRegistry || SaverKeyPath.empty()) return;
  // Passing true creates the key on the first OK; LoadRegistry passes false and so never creates
  // one.
  if (!SaverRegistry->OpenKey(SaverKeyPath, true)) return;
  SaverRegistry->WriteBool("BgFullScreen", BgFullScreenChoice);
  SaverRegistry->WriteBool("AudioMute", ScrGeneral->GenChkMute->Checked());
  // Every entry is written, changed or not, because LoadRegistry reads them all without testing
  // whether they exist.
  for (int l = 0; l < EntryCount; ++l) {
    SaverRegistry->WriteInteger(IndexedKey(format::key::Option8Logo, l), EntrySpeed[l]);
    SaverRegistry->WriteInteger(IndexedKey(format::key::Option3Logo, l), EntryStepH[l]);
    SaverRegistry->WriteInteger(IndexedKey(format::key::Option4Logo, l), EntryStepV[l]);
  }
  // Writes into the key opened above, so it must run before CloseKey.
  SaveShowPage();
  SaverRegistry->CloseKey();
}

// Once the registry object is gone, SaveRegistry returns at its first test.
void TConfigForm::FormDestroy(TComponent*) {
  Package.SettingsList.Clear();
  Package.DirectoryList.Clear();
  SaverRegistry.reset();
  Package.ClosePackage();
}
