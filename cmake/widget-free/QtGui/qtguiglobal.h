// Placed before Qt's own folders on the include path of the widget-free libraries. Every header of
// Qt Gui and Qt Widgets includes its module's global header, so any such include, however it is
// spelled, stops here.
#error "widget-free code: no Qt Gui or Qt Widgets header here; put this file with the window's handlers"
