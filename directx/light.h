// The 3-D light: the device's light 0 as a directional light, and lighting with a white global
// ambient from the start.
#pragma once

class CDirectGraphics;

class CLight3D {
 public:
  // Global ambient white, lighting on.
  explicit CLight3D(CDirectGraphics* graphics);
  ~CLight3D();
  CLight3D(const CLight3D&) = delete;
  CLight3D& operator=(const CLight3D&) = delete;

  // Light 0 becomes a directional light with these colours (0..1) and direction, and lighting
  // is on; the caller switches light 0 on. The specular colour shows nowhere.
  void SetDirectionalLight(float diffuse_r, float diffuse_g, float diffuse_b, float ambient_r,
                           float ambient_g, float ambient_b, float specular_r, float specular_g,
                           float specular_b, float dir_x, float dir_y, float dir_z);

 private:
  CDirectGraphics* m_pGraphics;
};

// The application's light while it exists.
extern CLight3D* g_pLight3D;
