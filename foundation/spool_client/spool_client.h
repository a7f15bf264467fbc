#pragma once
// The client of the spool command service (svcnetd): connect and exchange the byte-order
// word, one operation per command, a check that reconnects when the server has closed an
// idle connection, and the blocking send and receive helpers under them.
//
// A connection is a socket descriptor the caller owns and closes with
// CloseSpoolConnection. Operations return a count or a reply value (0 or more) on success
// and -1 when a send or receive fails or a reply exceeds the caller's limit (the
// connection is then out of step and is closed, the descriptor set to -1). Every connect
// gives up after 10 seconds and every receive after 60 seconds of silence. Text fields are
// copied into zero-filled fields of their width, cut so that a NUL always ends them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/spool_client/spool_protocol.h"

namespace spool_client {

// The results of ConnectSpoolServer besides a socket.
inline constexpr int kHostNotFound = -1;
inline constexpr int kNoSocket = -3;
inline constexpr int kConnectFailed = -4;
inline constexpr int kServerRefused = -5;

// Prepares the socket layer once per process; later calls (from any thread) return at once.
void InitSockets();

// Connects to `host` (null or empty: "localhost") on `port`, sends the byte-order word and
// reads the server's byte: the socket, or kHostNotFound, kNoSocket, kConnectFailed, or
// kServerRefused when the server answered 0.
int ConnectSpoolServer(const char* host, std::uint16_t port = spool_protocol::kDefaultPort);

// Before a command on a connection kept open: when the server has closed it (the socket
// is readable while idle), connects anew into `socket` and returns 1; else 0. When that
// reconnect fails, `socket` holds the result of one more ConnectSpoolServer (a socket or a
// negative code) and the result is 0.
int CheckSpoolConnection(const char* host, int& socket, std::uint16_t port = spool_protocol::kDefaultPort);

int CloseSpoolConnection(int socket);

// 4, 0 when the peer took nothing, -1 on error.
int SendSpoolCommand(int socket, std::uint8_t code);
// `length`, 0 when a send took nothing, -1 on error.
int SendAll(int socket, const void* bytes, std::size_t length);
// `length`, or -1 when the peer closed, a receive failed or 60 seconds passed in silence.
int RecvAll(int socket, void* buffer, std::size_t length);

// The host's own name; 0, or -1 when it cannot be had.
int GetLocalHostName(std::string& name);
// The first IPv4 address of the host's own name, "127.0.0.1" when it has none.
int GetLocalAddress(std::string& address);

// Code 1: the job records (a multiple of 1248 bytes) into `records`; their byte count.
int GetSpoolJobList(int& socket, std::vector<std::uint8_t>& records, std::size_t limit);
// Codes 2 and 10: the list file's first byte and the rest; the rest's size, 0 when the
// server has no such file.
int GetPrinterListFile(int& socket, std::uint8_t& first, std::vector<std::uint8_t>& rest, std::size_t limit);
int GetScannerListFile(int& socket, std::uint8_t& first, std::vector<std::uint8_t>& rest, std::size_t limit);
// Code 3: the reply byte, 1 when stored.
int SendSpoolFile(int socket, const std::string& name, std::span<const std::uint8_t> bytes);
// Code 4: 0 when the file came whole into `localPath` or the server has none (nothing is
// created then); 1 when the local file could not be written (the body is still read, so
// the connection stays in step); -1 when the exchange failed, leaving no local file.
int FetchGamutFile(int socket, const std::string& folder, const std::string& name, const std::string& localPath);
// Code 5: the NUL-terminated id; 1.
int GetNewJobId(int socket, std::string& id);
// Codes 6 and 7: the reply byte.
int CancelSpoolJob(int socket, const std::string& id);
int DeleteRemoteFile(int socket, const std::string& path);
// Code 8: 1 when the command went out; the connection then belongs to the print program.
int HandOverConnection(int socket);
// Code 9: 1 when both fields went out.
int SendSpoolTexts(int socket, const std::string& first, const std::string& second);
// Code 11: the 48-byte entries into `entries`; their count.
int GetGamutList(int& socket, const std::string& folder, std::vector<std::uint8_t>& entries, std::size_t limitEntries);

}  // namespace spool_client
