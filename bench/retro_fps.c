/* retro-fps: times the frames of a libretro core, headless, for comparing
 * Farsk's speed with another emulator's (bench/nestopia.sh). The core is
 * loaded with dlopen and run as a black box: no picture is shown and no
 * sound is played, the pads are never pressed; the frames it hands back
 * are taken and dropped, as a front end that keeps up would take them.
 *
 * Usage: retro-fps CORE.so GAME.nes FRAMES
 * Runs FRAMES frames from power-on and prints one line:
 *   "<frames per second> frames per second, <microseconds> microseconds per frame"
 * timed from the first retro_run to the end of the last, with the
 * monotonic clock (loading the core and the game not included). */
#include <dlfcn.h>
#include <libretro.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static char system_folder[4096];

static void quiet_log(enum retro_log_level level, const char* format, ...) {
  if (level < RETRO_LOG_WARN) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
}

/* What the core asks of its front end: folders (a scratch one), the pixel
 * format it wants (any), a log. Everything else is answered "not
 * supported", which a core must accept. */
static bool environment(unsigned command, void* data) {
  switch (command) {
    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
      *(const char**)data = system_folder;
      return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
      return true;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
      *(bool*)data = true;
      return true;
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
      ((struct retro_log_callback*)data)->log = quiet_log;
      return true;
    default:
      return false;
  }
}

static void video_refresh(const void* data, unsigned width, unsigned height, size_t pitch) {
  (void)data;
  (void)width;
  (void)height;
  (void)pitch;
}
static void audio_sample(int16_t left, int16_t right) {
  (void)left;
  (void)right;
}
static size_t audio_batch(const int16_t* data, size_t frames) {
  (void)data;
  return frames;
}
static void input_poll(void) {}
static int16_t input_state(unsigned port, unsigned device, unsigned index, unsigned id) {
  (void)port;
  (void)device;
  (void)index;
  (void)id;
  return 0;
}

static void* symbol(void* core, const char* name) {
  void* s = dlsym(core, name);
  if (!s) {
    fprintf(stderr, "retro-fps: the core has no %s\n", name);
    exit(2);
  }
  return s;
}

static double seconds_now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: retro-fps CORE.so GAME.nes FRAMES\n", stderr);
    return 2;
  }
  const long frames = strtol(argv[3], NULL, 10);
  if (frames <= 0) {
    fprintf(stderr, "retro-fps: not a number of frames: %s\n", argv[3]);
    return 2;
  }
  const char* tmp = getenv("TMPDIR");
  snprintf(system_folder, sizeof system_folder, "%s", tmp && *tmp ? tmp : "/tmp");

  FILE* file = fopen(argv[2], "rb");
  if (!file) {
    perror(argv[2]);
    return 2;
  }
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  void* game = malloc(size > 0 ? (size_t)size : 1);
  if (!game || size <= 0 || fread(game, 1, (size_t)size, file) != (size_t)size) {
    fprintf(stderr, "retro-fps: %s cannot be read\n", argv[2]);
    return 2;
  }
  fclose(file);

  void* core = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!core) {
    fprintf(stderr, "retro-fps: %s\n", dlerror());
    return 2;
  }
  ((void (*)(retro_environment_t))symbol(core, "retro_set_environment"))(environment);
  ((void (*)(retro_video_refresh_t))symbol(core, "retro_set_video_refresh"))(video_refresh);
  ((void (*)(retro_audio_sample_t))symbol(core, "retro_set_audio_sample"))(audio_sample);
  ((void (*)(retro_audio_sample_batch_t))symbol(core, "retro_set_audio_sample_batch"))(audio_batch);
  ((void (*)(retro_input_poll_t))symbol(core, "retro_set_input_poll"))(input_poll);
  ((void (*)(retro_input_state_t))symbol(core, "retro_set_input_state"))(input_state);
  ((void (*)(void))symbol(core, "retro_init"))();

  struct retro_game_info info = {argv[2], game, (size_t)size, NULL};
  if (!((bool (*)(const struct retro_game_info*))symbol(core, "retro_load_game"))(&info)) {
    fprintf(stderr, "retro-fps: the core did not load %s\n", argv[2]);
    return 2;
  }
  void (*run)(void) = (void (*)(void))symbol(core, "retro_run");
  const double begin = seconds_now();
  for (long i = 0; i < frames; ++i) run();
  const double seconds = seconds_now() - begin;
  ((void (*)(void))symbol(core, "retro_unload_game"))();
  ((void (*)(void))symbol(core, "retro_deinit"))();
  printf("%.0f frames per second, %.2f microseconds per frame\n", (double)frames / seconds, seconds * 1e6 / (double)frames);
  free(game);
  return 0;
}
