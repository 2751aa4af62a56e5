#pragma once

#include <QByteArray>

namespace yd::data {

// The two local pages the home window opens: a short guide for teachers, parents and
// children, and the maker's page. UTF-8 HTML.
QByteArray guidePage();
QByteArray aboutPage();

} // namespace yd::data
