// The fakes in tests/support are header-only; this unit gives the library a body.
// (Headers are not listed here, so adding one never touches this file.)
namespace velkari::test {
}
