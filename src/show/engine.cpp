// The program entry: the single-instance rule, the forms, the loop.
