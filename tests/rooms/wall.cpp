// A file of a room for the tests of the walls between rooms: it includes ORSA_WALL_HEADER, set
// by each test, and is compiled with the include path of that room's own files.
#include ORSA_WALL_HEADER
