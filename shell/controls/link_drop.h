// A link dropped on an edit box gives the link's address: a browser's drag carries the address
// (text/uri-list) and the link's words (text/plain), and a box would take the words.
#pragma once

class QLineEdit;

namespace veltrano {

// Makes a drop that carries addresses insert the first one, fully encoded, where it is dropped in
// `box`, also when it carries no text besides; other drops keep the box's own handling.
void InsertDroppedAddresses(QLineEdit& box);

}  // namespace veltrano
