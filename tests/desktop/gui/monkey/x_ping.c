/* x_ping WINDOW MILLISECONDS: asks the client that owns the X window whether its event loop
 * runs, as a window manager does (_NET_WM_PING), and waits for the answer. Exit status 0 when it
 * answered in time, 1 when it did not, 2 when it cannot ask (no display, no such window, a
 * client that does not take pings). */
#include <xcb/xcb.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
  xcb_atom_t found = reply != NULL ? reply->atom : XCB_ATOM_NONE;
  free(reply);
  return found;
}

static long long nowMs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

/* Whether the window lists _NET_WM_PING among its WM_PROTOCOLS. */
static int takesPings(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t protocols,
                      xcb_atom_t ping) {
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      connection, xcb_get_property(connection, 0, window, protocols, XCB_ATOM_ATOM, 0, 32),
      NULL);
  int takes = 0;
  if (reply != NULL && reply->format == 32) {
    const xcb_atom_t* listed = (const xcb_atom_t*)xcb_get_property_value(reply);
    const int count = xcb_get_property_value_length(reply) / 4;
    for (int i = 0; i < count; ++i) takes |= listed[i] == ping;
  }
  free(reply);
  return takes;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: x_ping WINDOW MILLISECONDS\n");
    return 2;
  }
  const xcb_window_t window = (xcb_window_t)strtoul(argv[1], NULL, 0);
  const long long limit = atoll(argv[2]);
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(NULL, &screenNumber);
  if (xcb_connection_has_error(connection)) return 2;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;
  const xcb_atom_t protocols = atom(connection, "WM_PROTOCOLS");
  const xcb_atom_t ping = atom(connection, "_NET_WM_PING");
  if (!takesPings(connection, window, protocols, ping)) return 2;

  /* The answer goes to the root window, to the clients that take its structure events. */
  const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
  xcb_client_message_event_t message;
  memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = protocols;
  message.data.data32[0] = ping;
  message.data.data32[1] = (uint32_t)(nowMs() & 0xFFFFFFFF);
  message.data.data32[2] = window;
  xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, (const char*)&message);
  xcb_flush(connection);

  const long long until = nowMs() + limit;
  for (;;) {
    xcb_generic_event_t* event;
    while ((event = xcb_poll_for_event(connection)) != NULL) {
      const int answered = (event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                           ((xcb_client_message_event_t*)event)->data.data32[0] == ping &&
                           ((xcb_client_message_event_t*)event)->data.data32[2] == window;
      free(event);
      if (answered) {
        xcb_disconnect(connection);
        return 0;
      }
    }
    if (xcb_connection_has_error(connection)) return 2;
    const long long left = until - nowMs();
    if (left <= 0) break;
    struct pollfd wait = {xcb_get_file_descriptor(connection), POLLIN, 0};
    poll(&wait, 1, (int)(left < 100 ? left : 100));
  }
  xcb_disconnect(connection);
  return 1;
}
