#pragma once
// ENet's wire as a test reads it: a datagram of the game's links taken apart
// into its header and commands (which command, on which channel, what it
// carries), so that a test sees how a packet travels and what a connection
// request says about its link.
#include <enet/enet.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct EnetCommandSeen {
  uint8_t type = 0;  // ENET_PROTOCOL_COMMAND_*, without its flags
  uint8_t channel = 0;
  // A connection request's connection ID, as it travels (ENet copies it as
  // it is, without turning its bytes round).
  uint32_t connectId = 0;
  std::vector<uint8_t> payload;  // what a send carries (a fragment: its part)
};

struct EnetDatagramSeen {
  uint16_t peerId = 0;  // the header's peer index, without the flags and the session
  std::vector<EnetCommandSeen> commands;
};

// How a command sends its packet, as a failure message says it.
inline std::string EnetSendName(const EnetCommandSeen& c) {
  const char* how = "not a send";
  switch (c.type) {
    case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
      how = "reliable";
      break;
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
      how = "unreliable, sequenced";
      break;
    case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
      how = "unsequenced";
      break;
    case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      how = "reliable fragment";
      break;
    case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
      how = "unreliable fragment";
      break;
    default:
      break;
  }
  return std::string(how) + " on channel " + std::to_string(c.channel);
}

// Whether a command is a send that ENet delivers in order and sends again
// until it is acknowledged.
inline bool EnetReliableSend(const EnetCommandSeen& c) {
  return c.type == ENET_PROTOCOL_COMMAND_SEND_RELIABLE || c.type == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT;
}

// Takes apart a datagram of a host whose datagrams carry a checksum (every
// one of the game's does); false for anything else (compressed, cut short,
// an unknown command).
inline bool DecodeEnetDatagram(const uint8_t* d, size_t n, EnetDatagramSeen* out) {
  *out = EnetDatagramSeen{};
  if (n < 2) return false;
  uint16_t raw;
  std::memcpy(&raw, d, sizeof raw);
  const uint16_t flags = ENET_NET_TO_HOST_16(raw);
  if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return false;
  out->peerId = static_cast<uint16_t>(flags & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
  size_t at = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) ? sizeof(ENetProtocolHeader)
                                                            : offsetof(ENetProtocolHeader, sentTime);
  at += sizeof(enet_uint32);  // the checksum
  if (at > n) return false;
  auto u16 = [&](size_t offset) {
    uint16_t v;
    std::memcpy(&v, d + offset, sizeof v);
    return ENET_NET_TO_HOST_16(v);
  };
  while (at < n) {
    if (n - at < sizeof(ENetProtocolCommandHeader)) return false;
    EnetCommandSeen c;
    c.type = d[at] & ENET_PROTOCOL_COMMAND_MASK;
    c.channel = d[at + 1];
    const size_t size = enet_protocol_command_size(c.type);
    if (size == 0 || n - at < size) return false;
    size_t dataLengthAt = 0;
    switch (c.type) {
      case ENET_PROTOCOL_COMMAND_CONNECT:
        std::memcpy(&c.connectId, d + at + offsetof(ENetProtocolConnect, connectID), sizeof c.connectId);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_RELIABLE:
        dataLengthAt = offsetof(ENetProtocolSendReliable, dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE:
        dataLengthAt = offsetof(ENetProtocolSendUnreliable, dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED:
        dataLengthAt = offsetof(ENetProtocolSendUnsequenced, dataLength);
        break;
      case ENET_PROTOCOL_COMMAND_SEND_FRAGMENT:
      case ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT:
        dataLengthAt = offsetof(ENetProtocolSendFragment, dataLength);
        break;
      default:
        break;
    }
    at += size;
    if (dataLengthAt) {
      const size_t length = u16(at - size + dataLengthAt);
      if (n - at < length) return false;
      c.payload.assign(d + at, d + at + length);
      at += length;
    }
    out->commands.push_back(std::move(c));
  }
  return true;
}
