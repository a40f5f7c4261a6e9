// The screen-saver pack: TScrControl, TScrForm, TScrDialog, TScrTimer and
// the general settings, one class family per file in this folder.
